/*
 * Starts the flag word empty; subclasses supply the actual drawing.
 */
#include "ktDraw.h"

ktDraw::ktDraw() : m_drawFlags(0) {}
