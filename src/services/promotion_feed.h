// The maker's other apps on the title screen (a strip of three, and the exit panel's slots), and the
// one-time install registration, from the maker's web service.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/single_instance.h"

namespace crumble {

struct AppData {
    std::string app_id, application_name, application_link, banner, package_name, privacy_link, is_approve,
        account_id, icon_link, desc, interstitial, native, account_name, account_link, status;
};

struct AppData1 {
    std::vector<AppData> data;
};

// Limits on what the service may send.
inline constexpr std::size_t kMaxListBytes = std::size_t{256} << 10;
inline constexpr std::size_t kMaxIconBytes = std::size_t{1} << 20;
inline constexpr int kMaxIconSide = 512;
inline constexpr std::size_t kMaxAppRecords = 100;

// Reads the service's app list by member name. Nullopt, with the reason in `error`, when it is not a
// JSON object with a "data" array of objects whose known members are text.
std::optional<AppData1> ParseAppList(std::string_view body, std::string& error, std::string* adInfo = nullptr);

// The exit panel's slot for the count-th tile placed: slot 3k-2 (large) for count 5k, 3k-1 for 5k+1
// and 5k+2, 3k for 5k+3 and 5k+4; counts 1 to 4 and above 55 have none.
struct ExitSlot {
    int slot = 0;
    bool large = false;
};
std::optional<ExitSlot> SlotForCount(int count);

// The service's URLs; empty when no service is configured.
std::string AppListUrl(int listId);
std::string RegistrationUrl();
// True (and logs once on this thread why not) when the feed can run: a service is configured and
// this program has a network.
bool FeedAvailable();

// Base of the two list readers: the list request and the image routine.
class PromotionFeed : public Component {
  public:
    AppData1 ac1;
    std::string adInfo;
    Sprite logo;  // the placeholder picture
    int imagesLoaded = 0;
    bool listDone = false;  // the list request ended (either way)

  protected:
    // Sends the list request for `listId`; Place() runs with ac1 filled once a good reply came.
    void RequestList(int listId);
    virtual void Place() = 0;
    // Downloads the icon into `image` (the placeholder until it decodes); once it shows, `button`
    // opens the app link (http and https only).
    void LoadImage(GameObject* image, GameObject* button, const std::string& iconLink,
                   const std::string& appLink, const std::string& key);
};

// The title screen's strip of three tiles.
class AppInfo : public PromotionFeed {
  public:
    std::string data1 = "Promotion/Tile";  // template of one tile
    Ref<GameObject> content;
    int tokenId = 1;

  protected:
    void Start() override;
    void Place() override;
};

// The exit panel's slots "1" to "31" under `content`, filled from the fourth record on.
class SplaceExit : public PromotionFeed {
  public:
    std::string Banner = "Promotion/Banner";    // large tile
    std::string Banner1 = "Promotion/Banner1";  // small tile
    std::vector<Sprite> bannerSpite;            // at least four backgrounds of small tiles
    Ref<GameObject> content;
    int id = 2;
    int count = 0;
    Ref<GameObject> unplaced;  // where tiles that match no slot are kept (hidden)

  protected:
    void Start() override;
    void Place() override;
    // Slots scrolled even partly out of the panel are hidden: nothing clips the drawing.
    void BeforeDraw() override;

  private:
    void Stack();  // lays the shown slots out top to bottom
};

// Tells the service once per installation that the game was installed.
class FirstTime : public SingleInstance<FirstTime, InstanceLife::Persistent> {
  public:
    int add_id = 1008;
    bool sent = false;  // this run sent the registration

  protected:
    void Awake() override;
    void Start() override;
};

// The tile templates ("Promotion/Tile", "Promotion/Banner", "Promotion/Banner1").
void RegisterPromotionTemplates();
// The strip of three tiles under `parent` (about 680 x 240 design pixels), filled when it starts.
AppInfo* BuildPromotionStrip(GameObject* parent);
// The exit panel's scrolling slot list under `parent` (about 620 x 760), filled when it starts.
SplaceExit* BuildExitSlots(GameObject* parent);
// The registration, on a long-lived object of its own.
FirstTime* CreateFirstTime(World& world);

}  // namespace crumble
