#include "ui/title.h"

#include "audio/audio_manager.h"
#include "platform/application.h"
#include "platform/input.h"

namespace crumble {

void SplashScene::TouchStartClick() {
    if (fullShowOnMap) *fullShowOnMap = true;
    AudioManager::Current().ButtonClickAudio();
    if (loading) loading->SetActive(true);
}

void SplashScene::QuitGame() {
    Application::Quit();
}

void SplashScene::BackKey() {
    if (splaceExit && splaceExit->activeSelf()) {
        splaceExit->SetActive(false);
        return;
    }
    if (exitMenu && !exitMenu->activeSelf()) exitMenu->SetActive(true);
}

void SplashScene::Update() {
    if (Input::GetBackKeyDown()) BackKey();
}

}  // namespace crumble
