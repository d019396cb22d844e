/*
 * Checks the atoms that read from an element: attributes, effective style, visible text, location
 * and size. Each test opens its page, gets references with Element and compares the JSON text that
 * Run answers, quotes included. The pages set up cases where markup and live state differ, such as
 * a checkbox whose checked attribute no longer holds. The colour test replaces the page's
 * getComputedStyle, so it can feed the atom values of its own and still ask the browser for the
 * true colour.
 */
#include <map>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/scripts/atom_harness.h"
#include "velmoradriver/scripts/atoms.h"

namespace {

using ::testing::MatchesRegex;

// The script in /attributes changes properties after parsing and leaves the attributes alone, so
// the two disagree for both checkboxes and the text input.
const std::map<std::string, TestPage> kPages = {
    {"/attributes",
     "<a id='relative' href='/target?q=1'>r</a><a id='empty-href' href=''>e</a><a id='no-href'>n</a>"
     "<img id='image' src='/picture.png'>"
     "<button id='enabled'>b</button><button id='disabled' disabled>d</button>"
     "<div id='classy' class='one two' style='color: red;' spellcheck='FALSE' data-x='7'>c</div>"
     "<input id='unchecked' type='checkbox' checked><input id='checked' type='checkbox'>"
     "<input id='text' value='initial' readonly>"
     "<select><option id='chosen' selected>o</option><option id='other'>p</option></select>"
     "<script>document.getElementById('unchecked').checked = false;"
     " document.getElementById('checked').checked = true;"
     " document.getElementById('text').value = 'typed';</script>"},
    {"/style",
     "<div id='parent' style='float: left'><div id='styled' style='color: rgb(255, 0, 0); float: right;"
     " background-color: #0f0; border-top-color: transparent; font-size: 12px; opacity: 0.5'>x</div></div>"},
    // The page's computed style answers the colour that the test writes into
    // the element, so that every input form reaches the atom.
    {"/colours",
     "<div id='colour'></div><script>"
     "const realStyle = window.getComputedStyle;"
     "window.browserColour = value => {"
     "  const probe = document.createElement('div'); probe.style.color = value;"
     "  document.body.appendChild(probe); const colour = realStyle(probe).color; probe.remove(); return colour;"
     "};"
     "window.getComputedStyle = element => ({color: element.dataset.colour, getPropertyValue: () => ''});"
     "</script>"},
    {"/text",
     "<p id='br'>a<br>b</p>"
     "<div id='blocks'><div>one</div><div>two</div></div>"
     "<div id='nested'>x<div>y<p>z</p></div>w</div>"
     "<p id='spaces'>  a   b \n c  </p>"
     "<pre id='pre'>a  b\n  c</pre>"
     "<p id='pre-wrap' style='white-space: pre-wrap'>a\tb</p>"
     "<p id='nowrap' style='white-space: nowrap'>a\nb</p>"
     "<p id='nbsp'>a&nbsp;&nbsp;b</p>"
     "<p id='transform'><span style='text-transform: uppercase'>up</span>"
     " <span style='text-transform: capitalize'>two words</span>"
     " <span style='text-transform: lowercase'>LOW</span></p>"
     "<p id='hidden'>shown<span style='display: none'>gone</span><span style='visibility: hidden'>invisible</span>"
     "<span style='opacity: 0'>transparent</span></p>"
     "<p id='marks'>a&#8203;b&#8206;c&#8207;d</p>"
     "<table id='table'><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>"
     "<div id='host'>light</div>"
     "<script>document.getElementById('host').attachShadow({mode: 'open'}).innerHTML ="
     " '<span>before </span><slot></slot><span> after</span><div>below</div>';</script>"},
    {"/geometry",
     "<body style='margin: 0; height: 3000px'>"
     "<div id='placed' style='position: absolute; left: 30px; top: 1040px; width: 30px; height: 20px'></div>"
     "<span id='inline'>abc</span>"
     "<div id='gone' style='display: none; width: 500px'>some text</div>"
     "<div id='gone-plain' style='display: none'>some text</div>"
     "<script>document.getElementById('gone-plain').removeAttribute('style');"
     " document.getElementById('gone-plain').hidden = true;</script>"
     "</body>"},
};

class ReadAtomsTest : public AtomHarness {
 protected:
  ReadAtomsTest() : AtomHarness(kPages) {}
};

TEST_F(ReadAtomsTest, AttributesReadAsTheUserMeansThem) {
  Open("/attributes");
  // The origin comes as a quoted JSON string. The rows drop its closing quote, append the path and
  // close it again, so that a relative href or src is expected as an absolute URL.
  const std::string origin = Evaluate("location.origin");
  // Boolean attributes answer the string "true" or null, whatever the case of the name asked for.
  // An empty href stays empty and is not resolved to the page's address, the upper-case spellcheck
  // value comes back in lower case, and value is the typed text, not the initial one.
  struct Case {
    const char* selector;
    const char* name;
    std::string value;
  } cases[] = {
      {"#relative", "href", origin.substr(0, origin.size() - 1) + "/target?q=1\""},
      {"#empty-href", "href", R"("")"},
      {"#no-href", "href", "null"},
      {"#image", "src", origin.substr(0, origin.size() - 1) + "/picture.png\""},
      {"#enabled", "disabled", "null"},
      {"#disabled", "disabled", R"("true")"},
      {"#disabled", "DISABLED", R"("true")"},
      {"#classy", "class", R"("one two")"},
      {"#classy", "style", R"("color: red;")"},
      {"#classy", "spellcheck", R"("false")"},
      {"#classy", "data-x", R"("7")"},
      {"#classy", "hidden", "null"},
      {"#classy", "missing", "null"},
      // The checked state counts, not the attribute.
      {"#unchecked", "checked", "null"},
      {"#checked", "checked", R"("true")"},
      {"#chosen", "selected", R"("true")"},
      {"#other", "selected", "null"},
      {"#text", "readonly", R"("true")"},
      {"#text", "value", R"("typed")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.selector) + " " + c.name);
    EXPECT_EQ(Run(kGetAttributeAtom, "[" + Element(c.selector) + ", \"" + c.name + "\"]"), c.value);
  }
}

TEST_F(ReadAtomsTest, EffectiveStyleIsTheComputedValueWithColoursAsRgba) {
  Open("/style");
  // Hyphenated and camel-case names reach the same property, and float has three accepted names.
  // The parent floats left, so "right" shows that the element's own value is read. A name that is
  // no property gives null.
  struct Case {
    const char* property;
    const char* value;
  } cases[] = {
      {"color", "\"rgba(255, 0, 0, 1)\""},
      {"background-color", "\"rgba(0, 255, 0, 1)\""},
      {"backgroundColor", "\"rgba(0, 255, 0, 1)\""},
      {"border-top-color", "\"rgba(0, 0, 0, 0)\""},
      {"float", R"("right")"},
      {"cssFloat", R"("right")"},
      {"styleFloat", R"("right")"},
      {"font-size", R"("12px")"},
      {"opacity", R"("0.5")"},
      {"no-such-property", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    EXPECT_EQ(Run(kGetEffectiveStyleAtom, "[" + Element("#styled") + ", \"" + c.property + "\"]"), c.value);
  }
}

TEST_F(ReadAtomsTest, ColoursInEveryFormBecomeRgba) {
  Open("/colours");
  const std::string element = Element("#colour");
  // Stores the text where the page's replaced getComputedStyle picks it up, then asks the atom for
  // the colour. The text goes into JSON without escaping, so it must not contain quotes or
  // backslashes.
  const auto normalised = [&](const std::string& colour) {
    Call("function(e, colour) { e.dataset.colour = colour; }", "[" + element + ", \"" + colour + "\"]");
    return Run(kGetEffectiveStyleAtom, "[" + element + ", \"color\"]");
  };
  // Hex pairs are read as numbers, so ABCDEF gives 171, 205, 239, with or without a leading #.
  // Text that nearly fits stays as it is: 256 is above the channel range, an alpha of 2 is above
  // 1, two spaces follow a comma, or a hex form has four digits.
  struct Case {
    const char* colour;
    const char* value;
  } cases[] = {
      {"rgb(1, 2, 3)", "rgba(1, 2, 3, 1)"},
      {"rgb(1,2,3)", "rgba(1, 2, 3, 1)"},
      {"(1, 2, 3)", "rgba(1, 2, 3, 1)"},
      {"rgba(1, 2, 3, 0.5)", "rgba(1, 2, 3, 0.5)"},
      {"rgba(1,2,3,0)", "rgba(1, 2, 3, 0)"},
      {"(255, 255, 255, 1)", "rgba(255, 255, 255, 1)"},
      {"#f00", "rgba(255, 0, 0, 1)"},
      {"f00", "rgba(255, 0, 0, 1)"},
      {"#00ff7f", "rgba(0, 255, 127, 1)"},
      {"ABCDEF", "rgba(171, 205, 239, 1)"},
      {"RED", "rgba(255, 0, 0, 1)"},
      // No colour form: unchanged.
      {"rgb(256, 0, 0)", "rgb(256, 0, 0)"},
      {"rgba(1, 2, 3, 2)", "rgba(1, 2, 3, 2)"},
      {"rgb(1,  2, 3)", "rgb(1,  2, 3)"},
      {"#abcd", "#abcd"},
      {"hsl(0, 100%, 50%)", "hsl(0, 100%, 50%)"},
      {"transparent", "transparent"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalised(c.colour), std::string("\"") + c.value + "\"") << c.colour;
  }

  // Every keyword of the atom's table means what the browser takes it for.
  ostrel::ListValue atom_text;
  atom_text.AppendString(JoinAtom(kGetEffectiveStyleAtom));
  std::unique_ptr<ostrel::Value> keywords;
  ASSERT_TRUE(view()
                  ->CallFunction("", "function(atom) { return atom.match(/[a-z]+(?=: '[0-9a-f]{6}')/g); }", atom_text,
                                 &keywords)
                  .IsOk());
  // In JavaScript a global match without hits gives null, not an empty list, so the type is
  // checked before the list is used.
  ASSERT_TRUE(keywords->is_list());
  // Without a fixed count, a pattern that stopped matching part of the table would shorten the
  // loop below and the test would still pass.
  EXPECT_EQ(keywords->GetList().size(), 147u);
  for (const ostrel::Value& keyword : keywords->GetList()) {
    const std::string& name = keyword.GetString();
    // browserColour uses the getComputedStyle saved before the replacement. Its opaque rgb form is
    // rewritten to match the atom's, so rgb(255, 0, 0) becomes rgba(255, 0, 0, 1).
    EXPECT_EQ(normalised(name), Evaluate("browserColour('" + name + "').replace('rgb(', 'rgba(').replace(')', ', 1)')"))
        << name;
  }
}

TEST_F(ReadAtomsTest, TextIsWhatAUserSeesLineByLine) {
  Open("/text");
  // Blocks and table rows start new lines, and cells of a row are joined with a space. Ordinary
  // runs of whitespace collapse, but pre keeps its own and non-breaking spaces keep their number.
  // Undisplayed, invisible and fully transparent spans are left out, as are zero-width and
  // direction marks. In the shadow host the light text appears where the slot stands.
  struct Case {
    const char* selector;
    // As JSON.
    const char* text;
  } cases[] = {
      {"#br", "a\\nb"},
      {"#blocks", "one\\ntwo"},
      {"#nested", "x\\ny\\nz\\nw"},
      {"#spaces", "a b c"},
      {"#pre", "a  b\\n  c"},
      {"#pre-wrap", "a b"},
      {"#nowrap", "a b"},
      {"#nbsp", "a  b"},
      {"#transform", "UP Two Words low"},
      {"#hidden", "shown"},
      {"#marks", "abcd"},
      {"#table", "a b\\nc"},
      {"#host", "before light after\\nbelow"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(kGetTextAtom, "[" + Element(c.selector) + "]"), std::string("\"") + c.text + "\"") << c.selector;
  }
}

TEST_F(ReadAtomsTest, LocationIsOnThePageAndSizeAlsoOfUndisplayedElements) {
  Open("/geometry");
  // With the page scrolled by 1000 the placed box is 40 below the top of the viewport, so an
  // answer of 1040 shows that the scroll offset was added back.
  Evaluate("window.scrollTo(0, 1000)");
  EXPECT_EQ(Run(kGetLocationAtom, "[" + Element("#placed") + "]"), R"({"x":30,"y":1040})");
  EXPECT_EQ(Run(kGetLocationAtom, "[" + Element("html") + "]"), R"({"x":0,"y":0})");

  EXPECT_EQ(Run(kGetSizeAtom, "[" + Element("#placed") + "]"), R"({"height":20,"width":30})");
  // The size of text depends on the font, so only the form is checked: both numbers must start
  // with a digit from 1 to 9, which rules out zero.
  EXPECT_THAT(Run(kGetSizeAtom, "[" + Element("#inline") + "]"),
              MatchesRegex(R"(\{"height":[1-9][0-9.]*,"width":[1-9][0-9.]*\})"));
  // Measured as an inline element, whose width the text gives; the inline
  // style is left as it was, also when there was none.
  for (const char* selector : {"#gone", "#gone-plain"}) {
    SCOPED_TRACE(selector);
    const std::string element = Element(selector);
    // This is the quoted style text for #gone but null for #gone-plain, which is hidden by its
    // hidden property; an empty style attribute left behind would therefore show up as a
    // difference.
    const std::string style_before = Call("function(e) { return e.getAttribute('style'); }", "[" + element + "]");
    const std::string size = Run(kGetSizeAtom, "[" + element + "]");
    EXPECT_THAT(size, MatchesRegex(R"(\{"height":[1-9][0-9.]*,"width":[1-9][0-9.]*\})"));
    EXPECT_NE(size, R"({"height":0,"width":500})");
    EXPECT_EQ(Call("function(e) { return e.getAttribute('style'); }", "[" + element + "]"), style_before);
  }
}

}  // namespace
