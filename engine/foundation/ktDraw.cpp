#include "foundation/ktDraw.h"

ktDraw::ktDraw() : m_drawFlags(0) {}
