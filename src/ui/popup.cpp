#include "ui/popup.h"

#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace crumble {

void Popup::Open() {}

void Popup::Close() {
    if (closing_) return;
    closing_ = true;
    StartRoutine(CloseAfterDelay());
}

Routine Popup::CloseAfterDelay() {
    co_await Wait(0.5f);
    Destroy(gameObject());
}

void PopupOpener::Awake() {
    m_canvas = Ref<GameObject>(World::Find("Canvas"));
}

std::string PopupOpener::InstanceName(const std::string& templatePath) {
    const size_t slash = templatePath.find_last_of('/');
    return (slash == std::string::npos ? templatePath : templatePath.substr(slash + 1)) + "(Clone)";
}

bool PopupOpener::CanOpen() const {
    return !popupPrefab.empty() && Resources::Has(popupPrefab);
}

GameObject* PopupOpener::OpenPopup() {
    if (popupPrefab.empty()) return nullptr;
    const std::string name = InstanceName(popupPrefab);
    GameObject* instance = nullptr;
    if (Resources::Has(popupPrefab)) instance = Resources::InstantiateNamed(popupPrefab, name);
    // placeholder: result and in-play popups give these templates their faces; until then a popup
    // without a registered template is an empty object that still opens and closes by its name.
    if (!instance) instance = World::Current().CreateObject(name);
    instance->SetActive(true);
    if (!m_canvas) m_canvas = Ref<GameObject>(World::Find("Canvas"));
    if (m_canvas) instance->SetParent(m_canvas.get(), false);
    Popup* popup = instance->GetComponent<Popup>();
    if (!popup) popup = instance->AddComponent<Popup>();
    popup->Open();
    return instance;
}

}  // namespace crumble
