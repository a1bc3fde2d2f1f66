#pragma once

// Maps the Windows font families the program asks for onto CJK families
// installed here, so that every Chinese label renders in one font.
void registerCjkFontSubstitutes();
