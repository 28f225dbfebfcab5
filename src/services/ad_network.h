#pragma once

// The one interface through which the ad managers reach an ad network. A provider may call a
// listener from any thread (a real network's callbacks arrive outside the frame loop); the managers
// collect the notifications in an AdInbox and act on them in their own Update, so nothing a
// notification leads to (coins, the save, sound, the screens) runs off the main thread.

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <string>
#include <vector>

namespace crumble {

enum class AdKind { Interstitial, Rewarded, Banner, Native };
enum class AdNotice { Loaded, Failed, Opened, Closed, Rewarded };

struct AdNotification {
    AdNotice notice = AdNotice::Loaded;
    std::string message;  // a failure's reason
};

using AdListener = std::function<void(const AdNotification&)>;

// What a native ad shows: texts and the sprites of its pictures.
struct NativeAdContent {
    std::string headline;
    std::string advertiser;
    std::string body;
    std::string callToAction;
    std::string icon;       // sprite names
    std::string image;
    std::string adChoices;
};

class AdNetwork {
  public:
    virtual ~AdNetwork() = default;
    virtual const char* name() const = 0;
    virtual bool Reachable() const = 0;
    virtual void Initialize(const std::string& appId) = 0;
    virtual void SetTestDevice(const std::string& id) = 0;
    // Starts loading an ad; gives its handle (0 when nothing will load). Its notifications go to
    // `listener`. A banner shows at the bottom of the screen once loaded.
    virtual int Load(AdKind kind, const std::string& unitId, AdListener listener) = 0;
    // Shows a loaded interstitial or rewarded video: false when it is not loaded (nothing happens).
    virtual bool Show(int handle) = 0;
    // Removes the ad (a banner leaves the screen); its listener is not called again.
    virtual void Destroy(int handle) = 0;
    virtual std::optional<NativeAdContent> NativeContent(int handle) const = 0;
};

// Notifications posted from any thread, taken on the main thread.
class AdInbox {
  public:
    AdInbox() : state_(std::make_shared<State>()) {}
    // A listener that posts here; it stays safe to call after the inbox is gone. A post made on the
    // inbox's own thread (a provider timed by the game's clock) also calls `posted` there at once, so
    // its owner can act at that moment rather than in whichever frame comes next: what a reward does
    // must not depend on how frames cut time.
    AdListener Listener(std::function<void()> posted = {}) const;
    std::vector<AdNotification> Take();

  private:
    struct State {
        std::mutex mutex;
        std::vector<AdNotification> notes;
        std::thread::id home = std::this_thread::get_id();
    };
    std::shared_ptr<State> state_;
};

// A network that is never reachable: nothing loads, nothing shows. The default.
class OfflineAdNetwork : public AdNetwork {
  public:
    const char* name() const override { return "none"; }
    bool Reachable() const override { return false; }
    void Initialize(const std::string&) override {}
    void SetTestDevice(const std::string&) override {}
    int Load(AdKind, const std::string&, AdListener) override { return 0; }
    bool Show(int) override { return false; }
    void Destroy(int) override {}
    std::optional<NativeAdContent> NativeContent(int) const override { return std::nullopt; }
};

namespace AdNetworks {
// This thread's networks A and B (the offline one until Install).
AdNetwork& A();
AdNetwork& B();
// Both networks served by one provider; null puts the offline one back.
void Install(std::shared_ptr<AdNetwork> provider);

// Installs a provider for its lifetime (none: the offline one stays), then puts the offline one back.
class Scope {
  public:
    explicit Scope(std::shared_ptr<AdNetwork> provider) {
        if (provider) Install(std::move(provider));
    }
    ~Scope() { Install(nullptr); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};
}  // namespace AdNetworks

}  // namespace crumble
