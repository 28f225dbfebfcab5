#include "services/admob_manager.h"

namespace crumble {

thread_local AdmobManager1* AdmobManager1::_instance = nullptr;

void AdmobManager1::Awake() {
    if (_instance && _instance != this) {
        Destroy(gameObject());
        return;
    }
    _instance = this;
}

void AdmobManager1::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void AdmobManager1::ShowAd() {
    showRequests += 1;
    fullShow = false;
}

}  // namespace crumble
