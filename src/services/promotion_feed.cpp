/*
 * Fetches lists of apps as JSON and turns them into tappable tiles, and sends a one-time
 * registration. RequestList downloads and parses a list, then calls Place, which AppInfo uses to
 * fill a strip of three and SplaceExit to fill numbered slots in a scrolling column. Place starts
 * one LoadImage per tile, and a tile gets its link only after its icon has been shown. Replies
 * arrive later, so the callbacks hold Refs and check them first. The builders at the end fix the
 * child order and slot names that Place relies on.
 */
#include "services/promotion_feed.h"

#include <nlohmann/json.hpp>

#include "platform/application.h"
#include "platform/image_header.h"
#include "platform/json_depth.h"
#include "platform/log.h"
#include "platform/network.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "services/service_settings.h"
#include "services/service_widgets.h"

namespace crumble {

using namespace service_ui;

namespace {

constexpr const char* kListPath = "/tamberloft/service/app_link/quillbright_splash/";
constexpr const char* kRegistrationPath = "/tamberloft/service/Gstore/quillbright";
constexpr const char* kPlaceholder = "ui/badge";
constexpr Color kCaption = Color::Hex(0x5a2d12);

// The strip's tiles stand side by side (no layout group places them).
constexpr float kStripPitch = 220.0f;
// Tiles are built 10 units lower than the slot they go into.
constexpr float kLargeSlotHeight = 230.0f;
constexpr float kSmallSlotHeight = 180.0f;
constexpr float kSlotWidth = 600.0f;

UIImage* ImageOf(GameObject* obj) {
    return obj ? obj->GetComponent<UIImage>() : nullptr;
}

// Gives null for a missing object or child, which ImageOf and SetText accept, so Place can chain
// them without checks.
GameObject* ChildAt(GameObject* obj, std::size_t k) {
    if (!obj || obj->children().size() <= k) return nullptr;
    return obj->children()[k];
}

void SetText(GameObject* obj, const std::string& text) {
    if (auto* label = obj ? obj->GetComponent<UIText>() : nullptr) label->text = text;
}

}  // namespace

// Accepts or refuses the reply as a whole: one record of the wrong shape fails the list and names
// its index in `error`. Records past kMaxAppRecords are ignored without an error. adInfo is
// written only on success.
std::optional<AppData1> ParseAppList(std::string_view body, std::string& error, std::string* adInfo) {
    // Comes before the parse, so that an overly nested body is refused before a tree is built from
    // it.
    if (JsonNestsDeeperThan(body)) {
        error = "nested too deep";
        return std::nullopt;
    }
    // With exceptions turned off, bad input comes back as a discarded value, which the next check
    // catches.
    const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    auto data = doc.find("data");
    if (data == doc.end() || !data->is_array()) {
        error = "no \"data\" array";
        return std::nullopt;
    }
    AppData1 list;
    for (std::size_t k = 0; k < data->size() && k < kMaxAppRecords; ++k) {
        const nlohmann::json& r = (*data)[k];
        if (!r.is_object()) {
            error = "record " + std::to_string(k) + " is not an object";
            return std::nullopt;
        }
        AppData app;
        // Pairs each JSON key with its member in this record's `app`, so the table has to be
        // rebuilt for every record and used before `app` is moved away.
        const std::pair<const char*, std::string*> fields[] = {
            {"app_id", &app.app_id},
            {"application_name", &app.application_name},
            {"application_link", &app.application_link},
            {"banner", &app.banner},
            {"package_name", &app.package_name},
            {"privacy_link", &app.privacy_link},
            {"is_approve", &app.is_approve},
            {"account_id", &app.account_id},
            {"icon_link", &app.icon_link},
            {"desc", &app.desc},
            {"interstitial", &app.interstitial},
            {"native", &app.native},
            {"account_name", &app.account_name},
            {"account_link", &app.account_link},
            {"status", &app.status},
        };
        for (const auto& [name, field] : fields) {
            auto it = r.find(name);
            // A missing or null field keeps its default; only a value of another type is an error.
            if (it == r.end() || it->is_null()) continue;
            if (!it->is_string()) {
                error = "record " + std::to_string(k) + ": \"" + name + "\" is not text";
                return std::nullopt;
            }
            *field = it->get<std::string>();
        }
        list.data.push_back(std::move(app));
    }
    if (adInfo) *adInfo = data->dump();
    return list;
}

// Maps the running tile number to a slot. Every fifth tile takes a large slot alone, and the four
// after it share two small ones: 5 gives slot 1, 6 and 7 give slot 2, 8 and 9 give slot 3, 10
// gives slot 4. The upper limit 55 gives 3 * 11 - 2 = 31, the last slot BuildExitSlots makes.
// Numbers below 5 have no slot.
std::optional<ExitSlot> SlotForCount(int count) {
    if (count < 5 || count > 55) return std::nullopt;
    const int k = count / 5, r = count % 5;
    if (r == 0) return ExitSlot{3 * k - 2, true};
    return ExitSlot{r <= 2 ? 3 * k - 1 : 3 * k, false};
}

std::string AppListUrl(int listId) {
    const std::string& base = ServiceSettings::Current().serviceUrl;
    // An empty service address gives an empty URL instead of a bare path.
    return base.empty() ? std::string() : base + kListPath + std::to_string(listId);
}

std::string RegistrationUrl() {
    const std::string& base = ServiceSettings::Current().serviceUrl;
    return base.empty() ? std::string() : base + kRegistrationPath;
}

bool FeedAvailable() {
    static thread_local int told = -1;  // the settings generation it was said of
    const char* why = nullptr;
    if (ServiceSettings::Current().serviceUrl.empty())
        why = "Promotion feed off: no service_url in services.json";
    else if (!Http::Available())
        why = "Promotion feed off: this program has no network";
    // The reason is logged once per settings generation on each thread, however many callers ask.
    if (why && told != ServiceSettings::generation()) {
        told = ServiceSettings::generation();
        Log(why);
    }
    return !why;
}

// ---- PromotionFeed ----

void PromotionFeed::RequestList(int listId) {
    if (!FeedAvailable()) {
        // Done means that no reply is pending, not that a list arrived, so code waiting on the
        // flag is released here too.
        listDone = true;
        return;
    }
    HttpRequest request;
    request.url = AppListUrl(listId);
    request.maxBytes = kMaxListBytes;
    request.timeoutSeconds = ServiceSettings::Current().requestTimeoutSeconds;
    Ref<PromotionFeed> self(this);
    Http::Send(std::move(request), [self, listId](const HttpResult& result) {
        // The component may have been destroyed while the request was under way.
        if (!self) return;
        self->listDone = true;
        if (!result.ok()) {
            Log("App list " + std::to_string(listId) + ": " + result.error);
            return;
        }
        std::string error;
        std::optional<AppData1> list = ParseAppList(result.text(), error, &self->adInfo);
        if (!list) {
            Log("App list " + std::to_string(listId) + " is not the expected reply: " + error);
            // On a refused reply ac1 keeps its old contents and Place is not called.
            return;
        }
        self->ac1 = std::move(*list);
        self->Place();
    });
}

// Fetches an icon and shows it on `image`, then makes `button` open appLink. If a step fails
// before the picture is up, the placeholder stays and the button is left as it was. The key names
// the texture in the renderer, so each tile needs its own.
void PromotionFeed::LoadImage(GameObject* image, GameObject* button, const std::string& iconLink,
                              const std::string& appLink, const std::string& key) {
    if (!IsWebUrl(iconLink)) {
        Log("Promotion icon \"" + iconLink + "\" is not an http or https link; the placeholder stays");
        return;
    }
    HttpRequest request;
    request.url = iconLink;
    request.maxBytes = kMaxIconBytes;
    request.timeoutSeconds = ServiceSettings::Current().requestTimeoutSeconds;
    Ref<PromotionFeed> self(this);
    Ref<GameObject> imageRef(image), buttonRef(button);
    Http::Send(std::move(request), [self, imageRef, buttonRef, iconLink, appLink, key](const HttpResult& result) {
        if (!self || !imageRef) return;
        if (!result.ok()) {
            Log("Promotion icon " + iconLink + ": " + result.error);
            return;
        }
        int w = 0, h = 0;
        // The size is read from the header alone, so an oversized picture is turned away before it
        // is decoded.
        if (!ImageHeaderSize(result.body, w, h) || w <= 0 || h <= 0 || w > kMaxIconSide || h > kMaxIconSide) {
            Log("Promotion icon " + iconLink + " is not a PNG or JPEG of at most " + std::to_string(kMaxIconSide) +
                " pixels a side; the placeholder stays");
            return;
        }
        Renderer* renderer = World::Current().renderer();
        if (!renderer || !renderer->LoadImage(key, result.body)) {
            Log("Promotion icon " + iconLink + " does not decode; the placeholder stays");
            return;
        }
        // The placeholder is made transparent rather than removed, and the picture laid on the
        // same object takes no touches of its own.
        if (auto* placeholder = ImageOf(imageRef.get())) placeholder->color = Color{1, 1, 1, 0};
        auto* raw = imageRef->GetComponent<UIRawImage>();
        if (!raw) raw = imageRef->AddComponent<UIRawImage>();
        raw->texture = key;
        raw->raycastTarget = false;
        ++self->imagesLoaded;
        auto* tap = buttonRef ? buttonRef->GetComponent<UIButton>() : nullptr;
        if (!tap) return;
        // Old handlers go first, so that one tap cannot open two links.
        tap->onClick.clear();
        if (!IsWebUrl(appLink)) {
            Log("Promotion link \"" + appLink + "\" is not an http or https link; the tile opens nothing");
            return;
        }
        tap->AddListener([appLink] { Application::OpenURL(appLink); });
    });
}

// ---- AppInfo ----

void AppInfo::Start() {
    RequestList(tokenId);
}

void AppInfo::Place() {
    if (!content) return;
    // At most three tiles; a shorter list leaves the remaining places empty.
    const std::size_t n = std::min<std::size_t>(ac1.data.size(), 3);
    for (std::size_t k = 0; k < n; ++k) {
        const AppData& app = ac1.data[k];
        GameObject* tile = Resources::Instantiate(data1, Vec3{}, content.get());
        if (!tile) return;
        if (auto* rt = tile->GetComponent<RectTransform>()) {
            rt->sizeDelta = Vec2{200.0f, 200.0f};
            // Centres for k = 0, 1, 2 are -220, 0 and 220, which leaves 20 units between tiles 200
            // wide.
            rt->SetAnchoredPosition(Vec2{(static_cast<float>(k) - 1.0f) * kStripPitch, 0.0f});
        }
        tile->SetLocalScale(Vec3{1, 1, 1});
        SetText(ChildAt(tile, 0), app.application_name);
        if (auto* image = ImageOf(tile)) image->sprite = logo;
        // In the strip the tile itself is both picture and button, unlike the exit tiles, which
        // have a child for each.
        LoadImage(tile, tile, app.icon_link, app.application_link,
                  "promo/strip/" + std::to_string(tokenId) + "/" + std::to_string(k));
    }
}

// ---- SplaceExit ----

void SplaceExit::Start() {
    RequestList(id);
}

void SplaceExit::Place() {
    if (!content) return;
    // The first three records are skipped, so record 3 becomes count 1 and record 7 becomes count
    // 5, the first with a slot.
    for (std::size_t k = 3; k < ac1.data.size(); ++k) {
        const AppData& app = ac1.data[k];
        ++count;
        // Each tile starts under the inactive holder and stays there when SlotForCount has no slot
        // for it. The template choice must agree with that function about which counts are large.
        GameObject* tile = Resources::Instantiate(count % 5 == 0 ? Banner : Banner1, unplaced.get());
        if (!tile) return;
        if (auto* image = ImageOf(ChildAt(tile, 0))) image->sprite = logo;
        const std::optional<ExitSlot> at = SlotForCount(count);
        GameObject* slot = at ? content->Find(std::to_string(at->slot)) : nullptr;
        if (slot) {
            slot->SetActive(true);
            if (!at->large && !bannerSpite.empty()) {
                // In a small slot count % 5 runs from 1 to 4, so the index starts at 0; the second
                // modulo keeps it in range when there are fewer sprites.
                const std::size_t pick = static_cast<std::size_t>(count % 5 - 1) % bannerSpite.size();
                if (auto* image = ImageOf(tile)) image->sprite = bannerSpite[pick];
            }
            tile->SetParent(slot, false);
            // A small slot holds two tiles side by side.
            const float x = at->large ? 0.0f : (slot->children().size() == 1 ? -150.0f : 150.0f);
            if (auto* rt = tile->GetComponent<RectTransform>()) rt->SetAnchoredPosition(Vec2{x, 0.0f});
        }
        tile->SetLocalScale(Vec3{1, 1, 1});
        SetText(ChildAt(tile, 1), app.application_name);
        LoadImage(ChildAt(tile, 0), ChildAt(tile, 2), app.icon_link, app.application_link,
                  "promo/exit/" + std::to_string(id) + "/" + std::to_string(count));
    }
    // Runs after the loop because the layout depends on which slots were switched on.
    Stack();
}

// Lays the active slots out from the top down, in child order, and sets the content height to
// match. With slot 1 (230 high) and slot 2 (180 high) the centres are at -115 and -330, and the
// height is 430, including the gap of 10 after each slot.
void SplaceExit::Stack() {
    float y = 0.0f;
    for (GameObject* slot : content->children()) {
        if (!slot->activeSelf()) continue;
        auto* rt = slot->GetComponent<RectTransform>();
        const float h = rt ? static_cast<Vec2>(rt->sizeDelta).y : kSmallSlotHeight;
        // Slots hang from the top edge but pivot at their centre, hence the extra half height.
        if (rt) rt->SetAnchoredPosition(Vec2{0.0f, -y - h * 0.5f});
        y += h + 10.0f;
    }
    if (auto* rt = content->GetComponent<RectTransform>()) rt->sizeDelta = Vec2{kSlotWidth, y};
}

// Shows only the slots that lie wholly within the view; one that sticks out above or below
// disappears entirely and takes no touches until it is scrolled back in.
void SplaceExit::BeforeDraw() {
    auto* view = gameObject()->GetComponent<RectTransform>();
    if (!view || !content) return;
    const auto v = view->GetWorldCorners();
    const float slack = 1.0f;
    for (GameObject* slot : content->children()) {
        if (!slot->activeSelf()) continue;
        auto* rt = slot->GetComponent<RectTransform>();
        if (!rt) continue;
        const auto c = rt->GetWorldCorners();
        // Corner 0 is read as the bottom and corner 1 as the top; the slack keeps a slot that just
        // touches the edge from being dropped by rounding.
        const bool inside = c[0].y >= v[0].y - slack && c[1].y <= v[1].y + slack;
        auto* group = slot->GetComponent<CanvasGroup>();
        if (!group) group = slot->AddComponent<CanvasGroup>();
        // Hidden through the group, not with SetActive: the loop skips inactive slots, so a
        // deactivated one would never come back.
        group->alpha = inside ? 1.0f : 0.0f;
        group->blocksRaycasts = group->interactable = inside;
    }
}

// ---- FirstTime ----

void FirstTime::Awake() {
    if (!ClaimInstance()) return;
    add_id = ServiceSettings::Current().addId;
}

void FirstTime::Start() {
    // A stored value other than 0 means that an earlier run has already sent the registration.
    if (Prefs::GetInt("FirstTime", 0) != 0) return;
    // Nothing configured or no network: nothing is sent, so nothing is marked as sent.
    if (!FeedAvailable()) return;
    HttpRequest request;
    request.method = HttpRequest::Method::PostForm;
    request.url = RegistrationUrl();
    request.form = {{"app_id", std::to_string(add_id)}, {"device_token", Application::productName()}};
    request.maxBytes = kMaxListBytes;
    request.timeoutSeconds = ServiceSettings::Current().requestTimeoutSeconds;
    // The callback captures nothing, so it does not matter whether this component still exists
    // when the reply comes.
    Http::Send(std::move(request), [](const HttpResult& result) {
        Log(result.ok() ? std::string("Token Success!") : "Registration: " + result.error);
    });
    // Set at once, whether or not the send succeeds: a failed registration is never retried.
    Prefs::SetInt("FirstTime", 1);
    sent = true;
}

// ---- builders ----

namespace {

GameObject* BuildTile() {
    GameObject* root = World::Current().CreateObject("Tile");
    auto* rt = root->AddComponent<RectTransform>();
    rt->sizeDelta = Vec2{200.0f, 200.0f};
    auto* image = root->AddComponent<UIImage>();
    image->sprite = Resources::LoadSprite(kPlaceholder);
    image->preserveAspect = true;
    root->AddComponent<UIButton>();
    // The label has to be child 0, where AppInfo::Place looks for it. At -118 with a height of 36
    // it starts right at the tile's lower edge, -100.
    Label(root, "Name", Centred(0, -118, 220, 36), "", 22, kCaption);
    return root;
}

// Builds one exit tile. Its children must stay in the order icon, name, tap area, because
// SplaceExit::Place finds them by index 0, 1 and 2.
GameObject* BuildBannerTile(bool large) {
    // Two small tiles of 290 centred at -150 and 150 fit the 600 wide slot with 10 units between
    // them.
    const float w = large ? kSlotWidth : 290.0f, h = large ? kLargeSlotHeight - 10.0f : kSmallSlotHeight - 10.0f;
    GameObject* root = World::Current().CreateObject(large ? "Banner" : "Banner1");
    root->AddComponent<RectTransform>()->sizeDelta = Vec2{w, h};
    auto* bg = root->AddComponent<UIImage>();
    bg->sprite = Resources::LoadSprite(large ? "ui/button_orange" : "ui/button_blue");
    bg->raycastTarget = false;
    const float icon = h - 50.0f;
    // A large tile is 220 high, so its icon is 170 wide and centred at -300 + 85 + 30 = -185, 30
    // units in from the left edge.
    Picture(root, "Icon", Centred(large ? -w * 0.5f + icon * 0.5f + 30.0f : 0.0f, large ? 0.0f : 16.0f, icon, icon),
            kPlaceholder);
    Label(root, "Name", large ? Centred(80, 0, 380, 50) : Centred(0, -h * 0.5f + 22.0f, 270, 30), "",
          large ? 34 : 20, Color::white);
    GameObject* tap = MakeUIObject(root, "Tap", Centred(0, 0, w, h));
    auto* hit = tap->AddComponent<UIImage>();
    hit->sprite = Resources::LoadSprite(kPlaceholder);
    // Fully transparent: this image only gives the button an area as large as the whole tile,
    // while the background is left out of touch tests.
    hit->color = Color{1, 1, 1, 0};
    tap->AddComponent<UIButton>();
    return root;
}

}  // namespace

// Both builders call this first, so either one works without the other and the templates exist
// before Place asks for them.
void RegisterPromotionTemplates() {
    Resources::RegisterTemplate("Promotion/Tile", [](World&) { return BuildTile(); });
    Resources::RegisterTemplate("Promotion/Banner", [](World&) { return BuildBannerTile(true); });
    Resources::RegisterTemplate("Promotion/Banner1", [](World&) { return BuildBannerTile(false); });
}

AppInfo* BuildPromotionStrip(GameObject* parent) {
    RegisterPromotionTemplates();
    GameObject* root = MakeUIObject(parent, "PromotionStrip", Centred(0, 0, 680, 260));
    auto* strip = root->AddComponent<AppInfo>();
    strip->tokenId = ServiceSettings::Current().tokenId;
    strip->logo = Resources::LoadSprite(kPlaceholder);
    strip->content = Ref<GameObject>(MakeUIObject(root, "Content", Centred(0, 20, 680, 200)));
    return strip;
}

SplaceExit* BuildExitSlots(GameObject* parent) {
    RegisterPromotionTemplates();
    GameObject* root = MakeUIObject(parent, "ExitSlots", Centred(0, 0, kSlotWidth + 20.0f, 760));
    auto* exit = root->AddComponent<SplaceExit>();
    exit->id = ServiceSettings::Current().exitId;
    exit->logo = Resources::LoadSprite(kPlaceholder);
    // Four backgrounds, one for each small tile in a group of five.
    for (const char* s : {"ui/button_blue", "ui/button_orange", "ui/button_red", "ui/button_grey"})
        exit->bannerSpite.push_back(Resources::LoadSprite(s));
    // The scroll view shares its object with SplaceExit, so the rectangle BeforeDraw measures
    // against is the visible area.
    auto* scroll = root->AddComponent<ScrollView>();
    UIRect top;
    top.anchorMin = top.anchorMax = Vec2{0.5f, 1.0f};
    top.pivot = Vec2{0.5f, 1.0f};
    // The height starts at 0 and is set by Stack once tiles have been placed.
    top.size = Vec2{kSlotWidth, 0.0f};
    GameObject* content = MakeUIObject(root, "Content", top);
    scroll->content = Ref<GameObject>(content);
    for (int s = 1; s <= 31; ++s) {
        // Slots 1, 4, 7 and so on up to 31 are large, the same ones SlotForCount marks as large.
        const bool large = (s - 1) % 3 == 0;
        UIRect box = top;
        box.pivot = Vec2{0.5f, 0.5f};
        box.size = Vec2{kSlotWidth, large ? kLargeSlotHeight : kSmallSlotHeight};
        // The number is the slot's name, which Place searches for; making the slots in rising
        // order also gives Stack its order from top to bottom.
        GameObject* slot = MakeUIObject(content, std::to_string(s), box);
        slot->SetActive(false);
    }
    exit->content = Ref<GameObject>(content);
    GameObject* unplaced = MakeUIObject(root, "Unplaced", Centred(0, 0, 10, 10));
    // Inactive, so tiles without a slot are kept but not shown.
    unplaced->SetActive(false);
    exit->unplaced = Ref<GameObject>(unplaced);
    return exit;
}

FirstTime* CreateFirstTime(World& world) {
    return world.CreateObject("FirstTime")->AddComponent<FirstTime>();
}

}  // namespace crumble
