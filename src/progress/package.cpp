/*
 * Fills the labels of the stock popup from the saved progress when it starts, and plays its click
 * sound.
 */
#include "progress/package.h"

#include <string>
#include <utility>

#include "audio/audio_manager.h"
#include "platform/ui.h"
#include "progress/booster_catalog.h"
#include "progress/game_data.h"

namespace crumble {

// Without a GameData instance the labels keep the text they have. The table pairs each label with
// its booster type, so a new booster needs a row here; a label that is unassigned or has no UIText
// is skipped.
void Package::ShowStocks() {
    if (!GameData::instance) return;
    const std::pair<Ref<GameObject>*, BOOSTER_TYPE> texts[] = {
        {&singleBreaker, BOOSTER_TYPE::SINGLE_BREAKER},
        {&rowBreaker, BOOSTER_TYPE::ROW_BREAKER},
        {&colBreaker, BOOSTER_TYPE::COLUMN_BREAKER},
        {&rainbowBreaker, BOOSTER_TYPE::RAINBOW_BREAKER},
        {&ovenBreaker, BOOSTER_TYPE::OVEN_BREAKER},
        {&beginFiveMoves, BOOSTER_TYPE::BEGIN_FIVE_MOVES},
        {&beginRainbow, BOOSTER_TYPE::BEGIN_RAINBOW_BREAKER},
        {&beginBombBreaker, BOOSTER_TYPE::BEGIN_BOMB_BREAKER},
    };
    for (const auto& [text, type] : texts) {
        if (!*text) continue;
        if (auto* label = (*text)->GetComponent<UIText>())
            label->text = "x" + std::to_string(BoosterStock(*GameData::instance, type));
    }
}

void Package::ButtonClickAudio() {
    AudioManager::Current().ButtonClickAudio();
}

}  // namespace crumble
