/*
 * Counts each advert request and leaves fullShow false, displaying nothing itself.
 */
#include "services/admob_manager.h"

namespace crumble {

void AdmobManager1::ShowAd() {
    showRequests += 1;
    fullShow = false;
}

}  // namespace crumble
