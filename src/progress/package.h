// The stock list popup: how many of each of the eight boosters the player holds.
#pragma once

#include "platform/object.h"

namespace crumble {

class Package : public Component {
  public:
    Ref<GameObject> singleBreaker;
    Ref<GameObject> rowBreaker;
    Ref<GameObject> colBreaker;
    Ref<GameObject> rainbowBreaker;
    Ref<GameObject> ovenBreaker;
    Ref<GameObject> beginFiveMoves;
    Ref<GameObject> beginRainbow;
    Ref<GameObject> beginBombBreaker;

    // Each text shows "x" and its stock.
    void ShowStocks();
    void ButtonClickAudio();

  protected:
    void Start() override { ShowStocks(); }
};

}  // namespace crumble
