// A message's text and time between XML history and QIP text.
#include "history/runs/uCrossFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace parlovex {
namespace {

// Every entity XML knows is decoded once, whichever form another program wrote it in; what is
// no reference stays as it stands.
TEST(CrossFormatTextTest, EveryXmlEntityIsDecodedOnce) {
  struct TCase {
    std::string Xml, Qip;
  };
  const TCase cases[] = {
      {"plain", "plain"},
      {"&lt;b&gt; &amp; &quot;q&quot; &#039;a&#039;", "<b> & \"q\" 'a'"},
      {"it&apos;s", "it's"},
      {"&#65;&#x42;&#X43;&#x1F600;", "ABC\xF0\x9F\x98\x80"},
      {"&#60;&#x26;&#62;", "<&>"},
      // Decoded once: an escaped reference stays a reference.
      {"&amp;#039; &amp;apos; &amp;#65;", "&#039; &apos; &#65;"},
      // No reference: no semicolon, no digits, no character XML can hold.
      {"&#65 &#; &#x; &#xD800; &#1114112; &#0; & &foo;",
       "&#65 &#; &#x; &#xD800; &#1114112; &#0; & &foo;"},
      // The Control Picture of a control character stands for it.
      {"a\xE2\x90\x81z", "a\x01z"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Xml);
    EXPECT_EQ(QipTextOfXmlText(c.Xml), c.Qip);
  }
}

TEST(CrossFormatTextTest, AnXmlTimeIsTheClockReadingAQipHeaderShows) {
  EXPECT_DOUBLE_EQ(QipTimeOfXmlTime(0), 25'569.0);
  // 2005-04-01 08:54:38 = day 38,443 of the QIP count and 32,078 seconds.
  EXPECT_NEAR(QipTimeOfXmlTime(1'112'345'678), 38'443.0 + 32'078.0 / 86'400.0, 1e-9);
  EXPECT_NEAR(QipTimeOfXmlTime(0xFFFFFFFF), 25'569.0 + 4'294'967'295.0 / 86'400.0, 1e-9);
}

}  // namespace
}  // namespace parlovex
