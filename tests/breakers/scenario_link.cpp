// The board's scenario driver, compiled into this program too.
#include "../board/scenario.cpp"
