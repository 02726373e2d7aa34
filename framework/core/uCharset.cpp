#include "framework/core/uCharset.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/platform/uAscii.h"

namespace parlovex {

namespace {

using TUnicodeRow = std::array<char16_t, 128>;

// The published definitions of the three code pages: the Unicode character of the bytes
// 128..255, 0 for a byte the code page leaves undefined.
constexpr TUnicodeRow kWindows1250 = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x0000, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  //
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  //
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  //
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  //
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  //
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  //
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  //
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  //
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  //
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  //
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  //
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  //
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  //
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

constexpr TUnicodeRow kIBM852 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  //
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  //
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  //
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  //
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  //
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  //
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  //
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  //
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  //
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  //
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  //
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

// ISO-8859-2: 80..9F are the C1 control characters, A0..FF the Latin-2 letters.
constexpr TUnicodeRow kISO88592 = [] {
  TUnicodeRow row{};
  for (int b = 0x80; b < 0xA0; ++b) row[b - 0x80] = static_cast<char16_t>(b);
  constexpr std::array<char16_t, 96> upper = {
      0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,  //
      0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,  //
      0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,  //
      0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,  //
      0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  //
      0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  //
      0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  //
      0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  //
      0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  //
      0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  //
      0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  //
      0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
  };
  for (int k = 0; k < 96; ++k) row[32 + k] = upper[k];
  return row;
}();

// The other ANSI code pages by their published definitions, in the same form.
constexpr TUnicodeRow kWindows1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  //
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

constexpr TUnicodeRow kWindows1252 = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,  //
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,  //
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  //
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  //
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  //
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  //
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  //
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  //
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  //
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  //
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  //
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  //
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  //
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

constexpr TUnicodeRow kWindows1253 = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x0000, 0x2030, 0x0000, 0x2039, 0x0000, 0x0000, 0x0000, 0x0000,  //
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0000, 0x2122, 0x0000, 0x203A, 0x0000, 0x0000, 0x0000, 0x0000,  //
    0x00A0, 0x0385, 0x0386, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  //
    0x00A8, 0x00A9, 0x0000, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x2015,  //
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x0384, 0x00B5, 0x00B6, 0x00B7,  //
    0x0388, 0x0389, 0x038A, 0x00BB, 0x038C, 0x00BD, 0x038E, 0x038F,  //
    0x0390, 0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397,  //
    0x0398, 0x0399, 0x039A, 0x039B, 0x039C, 0x039D, 0x039E, 0x039F,  //
    0x03A0, 0x03A1, 0x0000, 0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7,  //
    0x03A8, 0x03A9, 0x03AA, 0x03AB, 0x03AC, 0x03AD, 0x03AE, 0x03AF,  //
    0x03B0, 0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7,  //
    0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BE, 0x03BF,  //
    0x03C0, 0x03C1, 0x03C2, 0x03C3, 0x03C4, 0x03C5, 0x03C6, 0x03C7,  //
    0x03C8, 0x03C9, 0x03CA, 0x03CB, 0x03CC, 0x03CD, 0x03CE, 0x0000,
};

constexpr TUnicodeRow kWindows1254 = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x0000, 0x0000,  //
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x0000, 0x0178,  //
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  //
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  //
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  //
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  //
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  //
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  //
    0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  //
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF,  //
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  //
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  //
    0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  //
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF,
};

constexpr TUnicodeRow kWindows1257 = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x0000, 0x2030, 0x0000, 0x2039, 0x0000, 0x00A8, 0x02C7, 0x00B8,  //
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0000, 0x2122, 0x0000, 0x203A, 0x0000, 0x00AF, 0x02DB, 0x0000,  //
    0x00A0, 0x0000, 0x00A2, 0x00A3, 0x00A4, 0x0000, 0x00A6, 0x00A7,  //
    0x00D8, 0x00A9, 0x0156, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00C6,  //
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  //
    0x00F8, 0x00B9, 0x0157, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00E6,  //
    0x0104, 0x012E, 0x0100, 0x0106, 0x00C4, 0x00C5, 0x0118, 0x0112,  //
    0x010C, 0x00C9, 0x0179, 0x0116, 0x0122, 0x0136, 0x012A, 0x013B,  //
    0x0160, 0x0143, 0x0145, 0x00D3, 0x014C, 0x00D5, 0x00D6, 0x00D7,  //
    0x0172, 0x0141, 0x015A, 0x016A, 0x00DC, 0x017B, 0x017D, 0x00DF,  //
    0x0105, 0x012F, 0x0101, 0x0107, 0x00E4, 0x00E5, 0x0119, 0x0113,  //
    0x010D, 0x00E9, 0x017A, 0x0117, 0x0123, 0x0137, 0x012B, 0x013C,  //
    0x0161, 0x0144, 0x0146, 0x00F3, 0x014D, 0x00F5, 0x00F6, 0x00F7,  //
    0x0173, 0x0142, 0x015B, 0x016B, 0x00FC, 0x017C, 0x017E, 0x02D9,
};

constexpr TUnicodeRow kIBM866 = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  //
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

constexpr TUnicodeRow kKOI8R = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524,  //
    0x252C, 0x2534, 0x253C, 0x2580, 0x2584, 0x2588, 0x258C, 0x2590,  //
    0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248,  //
    0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7,  //
    0x2550, 0x2551, 0x2552, 0x0451, 0x2553, 0x2554, 0x2555, 0x2556,  //
    0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E,  //
    0x255F, 0x2560, 0x2561, 0x0401, 0x2562, 0x2563, 0x2564, 0x2565,  //
    0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x00A9,  //
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,  //
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,  //
    0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432,  //
    0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,  //
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,  //
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E,  //
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,  //
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,
};

constexpr TUnicodeRow kKOI8U = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524,  //
    0x252C, 0x2534, 0x253C, 0x2580, 0x2584, 0x2588, 0x258C, 0x2590,  //
    0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248,  //
    0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7,  //
    0x2550, 0x2551, 0x2552, 0x0451, 0x0454, 0x2554, 0x0456, 0x0457,  //
    0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x0491, 0x255D, 0x255E,  //
    0x255F, 0x2560, 0x2561, 0x0401, 0x0404, 0x2563, 0x0406, 0x0407,  //
    0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x0490, 0x256C, 0x00A9,  //
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,  //
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,  //
    0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432,  //
    0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,  //
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,  //
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E,  //
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,  //
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,
};

constexpr const TUnicodeRow* kCodePages[4] = {nullptr, &kWindows1250, &kIBM852, &kISO88592};

// Sentinel of LookAlike: map to the box cross of the target when it has one, else "+".
constexpr char16_t kCrossOrPlus = 0x253C;

// The ASCII look-alike of a character that a target code page lacks; 0 when there is none.
constexpr char16_t LookAlike(char16_t u) {
  switch (u) {
    // Shades, blocks and the square.
    case 0x2591:
    case 0x2592:
    case 0x2593:
    case 0x2588:
    case 0x2584:
    case 0x2580:
    case 0x25A0:
    case 0x00A0:
      return ' ';
    // Vertical lines and junctions.
    case 0x2502:
    case 0x2524:
    case 0x2563:
    case 0x2551:
    case 0x251C:
    case 0x253C:
    case 0x2560:
    case 0x256C:
    case 0x00A6:
      return '|';
    // Corners and T pieces.
    case 0x2557:
    case 0x255D:
    case 0x2510:
    case 0x2514:
    case 0x2534:
    case 0x252C:
    case 0x255A:
    case 0x2554:
    case 0x2518:
    case 0x250C:
    case 0x00B1:
      return '+';
    case 0x2500:
    case 0x2013:
    case 0x2014:
    case 0x00AC:
    case 0x00AD:
      return '-';
    case 0x2569:
    case 0x2566:
    case 0x2550:
      return '=';
    // Typographic characters.
    case 0x20AC:
      return 'E';
    case 0x201A:
    case 0x2018:
    case 0x2019:
    case 0x00B4:
      return '\'';
    case 0x201E:
    case 0x201C:
    case 0x201D:
    case 0x00A8:
    case 0x02DD:
      return '"';
    case 0x2026:
    case 0x2022:
    case 0x00B7:
    case 0x02D9:
      return '.';
    case 0x2030:
      return '%';
    case 0x2039:
    case 0x00AB:
      return '<';
    case 0x203A:
    case 0x00BB:
      return '>';
    case 0x2122:
      return 't';
    case 0x00A9:
      return 'c';
    case 0x00AE:
      return 'R';
    case 0x00B5:
      return 'u';
    case 0x00B6:
      return 14;
    case 0x2020:
    case 0x2021:
      return kCrossOrPlus;
    case 0x00A7:
      return 'S';
    case 0x00B0:
      return 'o';
    case 0x00B8:
    case 0x02DB:
      return ',';
    case 0x02C7:
    case 0x02D8:
      return '^';
    case 0x00D7:
      return 'x';
    case 0x00F7:
      return '/';
    case 0x00DF:
      return 'b';
    // Letters: the base letter.
    case 0x00C1:
    case 0x00C2:
    case 0x00C4:
    case 0x0102:
    case 0x0104:
      return 'A';
    case 0x00E1:
    case 0x00E2:
    case 0x00E4:
    case 0x0103:
    case 0x0105:
      return 'a';
    case 0x00C7:
    case 0x0106:
    case 0x010C:
      return 'C';
    case 0x00E7:
    case 0x0107:
    case 0x010D:
      return 'c';
    case 0x010E:
    case 0x0110:
      return 'D';
    case 0x010F:
    case 0x0111:
      return 'd';
    case 0x00C9:
    case 0x00CB:
    case 0x0118:
    case 0x011A:
      return 'E';
    case 0x00E9:
    case 0x00EB:
    case 0x0119:
    case 0x011B:
      return 'e';
    case 0x00CD:
    case 0x00CE:
      return 'I';
    case 0x00ED:
    case 0x00EE:
      return 'i';
    case 0x0139:
    case 0x013D:
    case 0x0141:
      return 'L';
    case 0x013A:
    case 0x013E:
    case 0x0142:
      return 'l';
    case 0x0143:
    case 0x0147:
      return 'N';
    case 0x0144:
    case 0x0148:
      return 'n';
    case 0x00D3:
    case 0x00D4:
    case 0x00D6:
    case 0x0150:
      return 'O';
    case 0x00F3:
    case 0x00F4:
    case 0x00F6:
    case 0x0151:
      return 'o';
    case 0x0154:
    case 0x0158:
      return 'R';
    case 0x0155:
    case 0x0159:
      return 'r';
    case 0x015A:
    case 0x015E:
    case 0x0160:
      return 'S';
    case 0x015B:
    case 0x015F:
    case 0x0161:
      return 's';
    case 0x0162:
    case 0x0164:
      return 'T';
    case 0x0163:
    case 0x0165:
      return 't';
    case 0x00DA:
    case 0x00DC:
    case 0x016E:
    case 0x0170:
      return 'U';
    case 0x00FA:
    case 0x00FC:
    case 0x016F:
    case 0x0171:
      return 'u';
    case 0x00DD:
      return 'Y';
    case 0x00FD:
      return 'y';
    case 0x0179:
    case 0x017B:
    case 0x017D:
      return 'Z';
    case 0x017A:
    case 0x017C:
    case 0x017E:
      return 'z';
    default:
      return 0;
  }
}

// The byte of `u` in a code page row, or -1.
constexpr int FindByte(const TUnicodeRow& row, char16_t u) {
  for (int k = 0; k < 128; ++k) {
    if (row[k] == u) return 128 + k;
  }
  return -1;
}

constexpr std::uint8_t MapByte(int to, int from, int b) {
  const char16_t u = (*kCodePages[from])[b - 128];
  // A byte undefined in the source stays unchanged, except that 7-bit ASCII cannot hold it.
  if (u == 0) return to == cpASCII ? std::uint8_t{'?'} : static_cast<std::uint8_t>(b);
  if (to != 0) {
    const int exact = FindByte(*kCodePages[to], u);
    if (exact >= 0) return static_cast<std::uint8_t>(exact);
  }
  const char16_t alike = LookAlike(u);
  if (alike == kCrossOrPlus) {
    const int cross = to == 0 ? -1 : FindByte(*kCodePages[to], kCrossOrPlus);
    return static_cast<std::uint8_t>(cross >= 0 ? cross : '+');
  }
  if (alike != 0) return static_cast<std::uint8_t>(alike);
  return '?';
}

constexpr TCodePageTable BuildCodePageTable() {
  TCodePageTable table{};
  for (int to = 0; to < 4; ++to) {
    for (int from = 0; from < 4; ++from) {
      for (int b = 128; b < 256; ++b) {
        table[to][from][b - 128] =
            (from == 0 || from == to) ? static_cast<std::uint8_t>(b) : MapByte(to, from, b);
      }
    }
  }
  return table;
}

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Decodes one code point; `valid` tells whether the bytes were well-formed. Three-byte encoded
// surrogates are accepted, and a high one directly followed by a low one is joined.
char32_t Decode(std::string_view text, std::size_t& pos, bool& valid) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const std::size_t n = text.size();
  const unsigned char c = byte(pos);
  valid = true;
  if (c < 0x80) {
    ++pos;
    return c;
  }
  int length = 0;
  char32_t cp = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    ++pos;
    valid = false;
    return kReplacement;
  }
  std::size_t i = pos + 1;
  for (int k = 1; k < length; ++k, ++i) {
    if (i >= n) {
      pos = i;
      valid = false;
      return kReplacement;
    }
    const unsigned char t = byte(i);
    const bool ok = k == 1 ? (t >= lo && t <= hi) : IsContinuation(t);
    if (!ok) {
      pos = i;
      valid = false;
      return kReplacement;
    }
    cp = (cp << 6) | (t & 0x3F);
  }
  pos = i;
  if (cp >= 0xD800 && cp <= 0xDBFF && pos + 2 < n && byte(pos) == 0xED && byte(pos + 1) >= 0xB0 &&
      byte(pos + 1) <= 0xBF && IsContinuation(byte(pos + 2))) {
    const char32_t low = 0xD000 | ((byte(pos + 1) & 0x3F) << 6) | (byte(pos + 2) & 0x3F);
    pos += 3;
    return 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  return cp;
}

// Copies valid UTF-8 as it is, joins surrogate pairs written as two three-byte sequences and
// applies the invalid-byte rule to the rest.
std::string NormalizeUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80) ++pos;
      out.append(bytes.substr(start, pos - start));
      continue;
    }
    bool valid = false;
    const char32_t cp = Decode(bytes, pos, valid);
    if (valid && pos - start <= 4) {
      out.append(bytes.substr(start, pos - start));
    } else {
      AppendUtf8(out, cp);
    }
  }
  return out;
}

}  // namespace

constinit const TCodePageTable CodePageTable = BuildCodePageTable();

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  bool valid = false;
  return Decode(text, pos, valid);
}

bool IsValidUTF8(std::string_view bytes) {
  std::size_t pos = 0;
  const std::size_t n = bytes.size();
  while (pos < n) {
    const auto c = static_cast<unsigned char>(bytes[pos]);
    if (c < 0x80) {
      pos += AsciiPrefixLength(bytes.substr(pos));
      continue;
    }
    // A well-formed two-byte sequence needs no full decoding.
    if (c >= 0xC2 && c <= 0xDF && pos + 1 < n &&
        IsContinuation(static_cast<unsigned char>(bytes[pos + 1]))) {
      pos += 2;
      continue;
    }
    bool valid = false;
    Decode(bytes, pos, valid);
    if (!valid) return false;
  }
  return true;
}

std::string UTF8ToText(std::string_view bytes) {
  return NormalizeUtf8(bytes);
}

std::string TextToUTF8(std::string_view text) {
  return NormalizeUtf8(text);
}

std::size_t AsciiPrefixLength(std::string_view text) {
  const char* data = text.data();
  const std::size_t size = text.size();
  std::size_t pos = 0;
  // Eight bytes at a time while none of them has its high bit set.
  for (; pos + 8 <= size; pos += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + pos, 8);
    if (word & 0x8080808080808080ULL) break;
  }
  while (pos < size && static_cast<unsigned char>(data[pos]) < 0x80) ++pos;
  return pos;
}

namespace {

static_assert(static_cast<std::size_t>(TCharset::KOI8U) + 1 == kCharsetCount);

// The rows of the ANSI code pages, indexed by the TCharset value.
constexpr std::array<const TUnicodeRow*, kCharsetCount> kCharsetRows = {
    &kWindows1250, &kWindows1251, &kWindows1252, &kWindows1253, &kWindows1254, &kWindows1257,
    &kIBM852,      &kIBM866,      &kISO88592,    &kKOI8R,       &kKOI8U};

// The characters of the upper half of every page lie below kLowLimit (Latin, Greek, Cyrillic) or
// in [kHighStart, kHighLimit) (punctuation, symbols, box drawing), so two flat tables per page
// answer "which byte holds this character" with one index.
constexpr char32_t kLowLimit = 0x500;
constexpr char32_t kHighStart = 0x2000;
constexpr char32_t kHighLimit = 0x2600;

// The UTF-8 bytes of an upper-half byte (two or three bytes; Length says how many).
struct TUtf8Of {
  char Bytes[3];
  std::uint8_t Length;
};

struct TCharsetTables {
  std::array<TUtf8Of, 128> ToUtf8;
  // The byte of a character, 0 where the page has none (no character beyond ASCII has a byte
  // below 0x80).
  std::array<std::uint8_t, kLowLimit> Low;
  std::array<std::uint8_t, kHighLimit - kHighStart> High;
};

constexpr TCharsetTables BuildCharsetTables(const TUnicodeRow& published) {
  TCharsetTables tables{};
  for (std::size_t k = 0; k < 128; ++k) {
    // An undefined byte stands for the character with its own number, so it survives.
    const char32_t cp = published[k] != 0 ? published[k] : static_cast<char32_t>(128 + k);
    const auto byte = static_cast<std::uint8_t>(128 + k);
    TUtf8Of& entry = tables.ToUtf8[k];
    if (cp < 0x800) {
      entry.Bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
      entry.Bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
      entry.Length = 2;
    } else {
      entry.Bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
      entry.Bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      entry.Bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
      entry.Length = 3;
    }
    // Not a constant expression (so no build) when a character falls outside both tables or
    // two bytes share one character: either would break the round trip.
    std::uint8_t* slot = nullptr;
    if (cp < kLowLimit) {
      slot = &tables.Low[cp];
    } else if (cp >= kHighStart && cp < kHighLimit) {
      slot = &tables.High[cp - kHighStart];
    } else {
      throw "character outside the lookup tables";
    }
    if (*slot != 0) throw "two bytes for one character";
    *slot = byte;
  }
  return tables;
}

constexpr std::array<TCharsetTables, kCharsetCount> kCharsetTables = [] {
  std::array<TCharsetTables, kCharsetCount> all{};
  for (std::size_t c = 0; c < kCharsetCount; ++c) all[c] = BuildCharsetTables(*kCharsetRows[c]);
  return all;
}();

const TCharsetTables& TablesOf(TCharset charset) {
  const auto index = static_cast<std::size_t>(charset);
  return kCharsetTables[index < kCharsetCount ? index : 0];
}

// The byte of a character beyond ASCII, 0 where the page has none.
inline std::uint8_t ByteOf(const TCharsetTables& tables, char32_t cp) {
  if (cp < kLowLimit) return tables.Low[cp];
  if (cp - kHighStart < kHighLimit - kHighStart) return tables.High[cp - kHighStart];
  return 0;
}

std::string AnsiToUtf8With(std::string_view ansi, const TCharsetTables& tables) {
  // Written through a pointer into a string sized ahead; it grows when an upper-half byte
  // needs more room than is left.
  std::string out(ansi.size() + ansi.size() / 4 + 16, '\0');
  char* put = out.data();
  char* limit = out.data() + out.size();
  const auto grow = [&out, &put, &limit](std::size_t need) {
    const auto used = static_cast<std::size_t>(put - out.data());
    out.resize(std::max(out.size() * 2, used + need));
    put = out.data() + used;
    limit = out.data() + out.size();
  };
  std::size_t pos = 0;
  const std::size_t n = ansi.size();
  while (pos < n) {
    const std::size_t start = pos;
    pos += AsciiPrefixLength(ansi.substr(pos));
    const std::size_t run = pos - start;
    if (static_cast<std::size_t>(limit - put) < run + 3) grow(run + 3);
    std::memcpy(put, ansi.data() + start, run);
    put += run;
    // A run of upper-half bytes, each from its table entry.
    for (; pos < n && static_cast<unsigned char>(ansi[pos]) >= 0x80; ++pos) {
      if (limit - put < 3) grow(3);
      const TUtf8Of& entry = tables.ToUtf8[static_cast<unsigned char>(ansi[pos]) - 0x80];
      put[0] = entry.Bytes[0];
      put[1] = entry.Bytes[1];
      put[2] = entry.Bytes[2];
      put += entry.Length;
    }
  }
  out.resize(static_cast<std::size_t>(put - out.data()));
  return out;
}

std::string Utf8ToAnsiWith(std::string_view utf8, const TCharsetTables& tables,
                           std::size_t& unwritable) {
  // Every character gives one byte from at least one byte of input, so the input size is room
  // enough.
  std::string out(utf8.size(), '\0');
  char* put = out.data();
  std::size_t missing = 0;
  std::size_t pos = 0;
  const std::size_t n = utf8.size();
  while (pos < n) {
    const auto c = static_cast<unsigned char>(utf8[pos]);
    if (c < 0x80) {
      const std::size_t start = pos;
      pos += AsciiPrefixLength(utf8.substr(pos));
      std::memcpy(put, utf8.data() + start, pos - start);
      put += pos - start;
      continue;
    }
    char32_t cp = 0;
    // A well-formed two-byte sequence is decoded here; everything else by the full decoder.
    if (c >= 0xC2 && c <= 0xDF && pos + 1 < n &&
        IsContinuation(static_cast<unsigned char>(utf8[pos + 1]))) {
      cp = (static_cast<char32_t>(c & 0x1F) << 6) |
           (static_cast<unsigned char>(utf8[pos + 1]) & 0x3F);
      pos += 2;
    } else {
      cp = DecodeUtf8(utf8, pos);
    }
    const std::uint8_t byte = ByteOf(tables, cp);
    if (byte != 0) {
      *put++ = static_cast<char>(byte);
    } else {
      *put++ = '?';
      ++missing;
    }
  }
  out.resize(static_cast<std::size_t>(put - out.data()));
  unwritable = missing;
  return out;
}

}  // namespace

std::optional<TCharset> CharsetByName(std::string_view name) {
  // Compared in upper case without "-" and "_", so "cp1251", "ISO_8859-2" and "koi8r" match.
  std::string key;
  for (const char ch : name) {
    if (ch == '-' || ch == '_') continue;
    key += AsciiUpper(ch);
  }
  struct TAlias {
    std::string_view Key;
    TCharset Charset;
  };
  static constexpr TAlias kAliases[] = {
      {"WINDOWS1250", TCharset::Windows1250},
      {"CP1250", TCharset::Windows1250},
      {"WIN1250", TCharset::Windows1250},
      {"WINDOWS1251", TCharset::Windows1251},
      {"CP1251", TCharset::Windows1251},
      {"WIN1251", TCharset::Windows1251},
      {"WINDOWS1252", TCharset::Windows1252},
      {"CP1252", TCharset::Windows1252},
      {"WIN1252", TCharset::Windows1252},
      {"WINDOWS1253", TCharset::Windows1253},
      {"CP1253", TCharset::Windows1253},
      {"WIN1253", TCharset::Windows1253},
      {"WINDOWS1254", TCharset::Windows1254},
      {"CP1254", TCharset::Windows1254},
      {"WIN1254", TCharset::Windows1254},
      {"WINDOWS1257", TCharset::Windows1257},
      {"CP1257", TCharset::Windows1257},
      {"WIN1257", TCharset::Windows1257},
      {"IBM852", TCharset::IBM852},
      {"CP852", TCharset::IBM852},
      {"IBM866", TCharset::IBM866},
      {"CP866", TCharset::IBM866},
      {"ISO88592", TCharset::ISO88592},
      {"LATIN2", TCharset::ISO88592},
      {"KOI8R", TCharset::KOI8R},
      {"KOI8U", TCharset::KOI8U},
  };
  for (const TAlias& alias : kAliases) {
    if (alias.Key == key) return alias.Charset;
  }
  return std::nullopt;
}

std::string CharsetNameList() {
  std::string list;
  for (const std::string_view name : kCharsetNames) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

std::string AnsiToUtf8(std::string_view ansi, TCharset charset) {
  return AnsiToUtf8With(ansi, TablesOf(charset));
}

std::string Utf8ToAnsi(std::string_view utf8, TCharset charset) {
  std::size_t unwritable = 0;
  return Utf8ToAnsiWith(utf8, TablesOf(charset), unwritable);
}

std::string Utf8ToAnsi(std::string_view utf8, TCharset charset, std::size_t& unwritable) {
  return Utf8ToAnsiWith(utf8, TablesOf(charset), unwritable);
}

std::string FitToCharset(std::string_view utf8, TCharset charset) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::size_t unwritable = 0;
  const std::string ansi = Utf8ToAnsi(utf8, charset, unwritable);
  // Without a '?' every character was valid UTF-8 and has its own byte, which reads back as the
  // same character: the text itself.
  if (unwritable == 0) return std::string(utf8);
  return AnsiToUtf8(ansi, charset);
}

TTextEncoding DetectTextEncoding(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t pos = AsciiPrefixLength(bytes);
  if (pos == n) return TTextEncoding::Ascii;
  bool complete = false;  // a whole character beyond ASCII was seen
  while (pos < n) {
    const unsigned char c = data[pos];
    if (c < 0x80) {
      pos += AsciiPrefixLength(bytes.substr(pos));
      continue;
    }
    std::size_t length = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) lo = 0xA0;  // overlong below
      if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) lo = 0x90;  // overlong below
      if (c == 0xF4) hi = 0x8F;  // beyond U+10FFFF
    } else {
      return TTextEncoding::Ansi;
    }
    std::size_t k = 1;
    for (; k < length && pos + k < n; ++k) {
      const unsigned char t = data[pos + k];
      if (k == 1 ? (t < lo || t > hi) : !IsContinuation(t)) return TTextEncoding::Ansi;
    }
    if (k < length) return complete ? TTextEncoding::Utf8 : TTextEncoding::Ansi;  // cut short
    complete = true;
    pos += length;
  }
  return TTextEncoding::Utf8;
}

std::string ConvertCodePage(std::string_view bytes, int fromIndex, int toIndex) {
  if (fromIndex == toIndex || fromIndex < 0 || fromIndex >= kCodePageCount || toIndex < 0 ||
      toIndex >= kCodePageCount) {
    return std::string(bytes);
  }
  if (fromIndex == cpUTF8) {
    std::string ansi = Utf8ToAnsi(bytes);
    return toIndex == cpWindows1250 ? ansi : ConvertCodePage(ansi, cpWindows1250, toIndex);
  }
  if (toIndex == cpUTF8) {
    if (fromIndex == cpWindows1250) return AnsiToUtf8(bytes);
    return AnsiToUtf8(ConvertCodePage(bytes, fromIndex, cpWindows1250));
  }
  std::string out(bytes);
  if (fromIndex == cpASCII) return out;
  const auto& row = CodePageTable[toIndex][fromIndex];
  for (char& ch : out) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80) ch = static_cast<char>(row[b - 0x80]);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  // A leading run of ASCII bytes gives one unit per byte.
  std::size_t pos = AsciiPrefixLength(utf8);
  out.resize(pos);
  for (std::size_t i = 0; i < pos; ++i) out[i] = static_cast<char16_t>(utf8[i]);
  while (pos < utf8.size()) {
    const char32_t cp = DecodeUtf8(utf8, pos);
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

namespace {

template <typename GetUnit>
std::string Utf16UnitsToUtf8(std::size_t count, GetUnit unit) {
  // At most three bytes per unit (a surrogate pair: four bytes for two units).
  std::string out(count * 3, '\0');
  char* put = out.data();
  const auto append = [&put](char32_t cp) {
    if (cp > 0x10FFFF) cp = kReplacement;
    if (cp < 0x80) {
      *put++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *put++ = static_cast<char>(0xC0 | (cp >> 6));
      *put++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *put++ = static_cast<char>(0xE0 | (cp >> 12));
      *put++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *put++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *put++ = static_cast<char>(0xF0 | (cp >> 18));
      *put++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *put++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *put++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t u = unit(i);
    if (u < 0x80) {
      *put++ = static_cast<char>(u);
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
      const char16_t next = unit(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        append(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    append(u);
  }
  out.resize(static_cast<std::size_t>(put - out.data()));
  return out;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view utf16) {
  return Utf16UnitsToUtf8(utf16.size(), [&](std::size_t i) { return utf16[i]; });
}

std::string Utf16LEToUtf8(std::string_view bytes) {
  std::string out = Utf16UnitsToUtf8(bytes.size() / 2, [&](std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  });
  if (bytes.size() % 2 != 0) AppendUtf8(out, kReplacement);
  return out;
}

std::string Utf8ToUtf16LE(std::string_view utf8) {
  std::string out;
  out.resize(utf8.size() * 2);  // never more than two bytes per input byte
  std::size_t length = 0;
  const auto put = [&](char32_t unit) {
    out[length++] = static_cast<char>(unit & 0xFF);
    out[length++] = static_cast<char>(unit >> 8);
  };
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      out[length++] = static_cast<char>(b);
      out[length++] = '\0';
      ++pos;
      continue;
    }
    const char32_t cp = DecodeUtf8(utf8, pos);
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  out.resize(length);
  return out;
}

}  // namespace parlovex
