/*
 * Resets only the numeric category, leaving the other locale categories as they were.
 */
#include "util/locale_numerico.h"

#include <clocale>

void FixaLocaleNumerico() { std::setlocale(LC_NUMERIC, "C"); }
