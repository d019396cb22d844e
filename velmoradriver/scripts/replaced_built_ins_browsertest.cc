/*
 * Checks that the driver's injected scripts still give the right answers on a page that has
 * overwritten common array methods with ones that throw. The fixture opens that page before each
 * test, and the page's own script does the replacing, so the atoms run afterwards meet the
 * throwing versions. Elements and results travel between calls as JSON text, which is why an
 * expected string carries its own quotes.
 */
#include <map>
#include <string>

#include "gtest/gtest.h"
#include "velmoradriver/scripts/atom_harness.h"
#include "velmoradriver/scripts/atoms.h"
#include "velmoradriver/scripts/injected_scripts.h"

namespace {

// A page whose scripts replace the array methods with ones that throw, as
// old libraries replace them with their own.
const std::map<std::string, TestPage> kPages = {
    {"/replaced",
     "<div id='block'>first line<p id='para' style='color: #0f0'>second <b>line</b></p></div>"
     "<a id='link' href='/x'>a link</a><span id='named' name='n'>n</span>"
     "<input id='text' value='some text'><input id='box' type='checkbox'>"
     "<div id='placed' style='position: absolute; left: 300px; top: 10px; width: 20px; height: 10px'></div>"
     "<map name='m'><area id='poly' shape='poly' coords='10,10,30,5,20,40'></map><img usemap='#m'>"
     "<script>"
     "for (const name of ['concat', 'every', 'filter', 'find', 'forEach', 'includes', 'indexOf', 'join', 'map',"
     "                    'pop', 'push', 'slice', 'some']) {"
     "  Array.prototype[name] = function() { throw new Error('the page\\'s ' + name); };"
     "}"
     "Array.isArray = Array.prototype.map;"
     "</script>"},
};

// The ids of a list of elements joined with ",", walked by index as the
// page's methods throw.
constexpr char kIdsOf[] =
    "function(list) {"
    "  let ids = '';"
    "  for (let i = 0; i < list.length; i++) ids += (i ? ',' : '') + list[i].id;"
    "  return ids;"
    "}";

class ReplacedBuiltInsTest : public AtomHarness {
 protected:
  ReplacedBuiltInsTest() : AtomHarness(kPages) {}

  void SetUp() override {
    AtomHarness::SetUp();
    Open("/replaced");
  }

  // The find atom answers with a JSON list. The extra brackets make that whole list the single
  // argument of kIdsOf; without them each element would arrive as a separate argument.
  std::string IdsFound(const std::string& locator) {
    return Call(kIdsOf, "[" + Run(kFindElementsAtom, "[" + locator + "]") + "]");
  }
};

// Guards the other tests: if the page's replacements did not take hold, those tests could pass
// without proving anything.
TEST_F(ReplacedBuiltInsTest, ThePageHasReplacedTheMethods) {
  EXPECT_EQ(Call("function() { return [1].map(x => x); }"), "javascript error: the page's map");
}

TEST_F(ReplacedBuiltInsTest, FindingWorksWithEveryStrategy) {
  struct Case {
    const char* locator;
    const char* ids;
  } cases[] = {
      {R"({"css selector": "input"})", R"("text,box")"},
      {R"({"id": "named"})", R"("named")"},
      {R"({"name": "n"})", R"("named")"},
      {R"({"link text": "a link"})", R"("link")"},
      {R"({"partial link text": "link"})", R"("link")"},
      {R"({"tag name": "input"})", R"("text,box")"},
      {R"({"xpath": "//input"})", R"("text,box")"},
      {R"({"relative": {"root": {"tag name": "input"}, "filters": [{"kind": "right", "args": [{"id": "text"}]}]}})",
       R"("box")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locator);
    EXPECT_EQ(IdsFound(c.locator), c.ids);
  }
  // The single-element atom answers with an element rather than a list, so the function can read
  // its id directly.
  EXPECT_EQ(Call("function(e) { return e.id; }", "[" + Run(kFindElementAtom, R"([{"id": "box"}])") + "]"), R"("box")");
}

TEST_F(ReplacedBuiltInsTest, ReadingWorks) {
  EXPECT_EQ(Run(kGetTextAtom, "[" + Element("#block") + "]"), R"("first line\nsecond line")");
  EXPECT_EQ(Run(kGetEffectiveStyleAtom, "[" + Element("#para") + R"(, "color"])"), R"x("rgba(0, 255, 0, 1)")x");
  EXPECT_EQ(Run(kGetAttributeAtom, "[" + Element("#box") + R"(, "checked"])"), "null");
  EXPECT_EQ(Run(kIsEnabledAtom, "[" + Element("#text") + "]"), "true");
  // The region is the polygon's bounding box: x runs from 10 to 30 and y from 5 to 40, which gives
  // width 20 and height 35.
  EXPECT_EQ(Call(kGetElementRegionScript, "[" + Element("#poly") + "]"),
            R"({"height":35,"left":10,"top":5,"width":20})");
  // With true as the second argument the answer is the element's centre: 300 + 20 / 2 = 310 and 10
  // + 10 / 2 = 15.
  EXPECT_EQ(Call(kGetElementLocationScript, "[" + Element("#placed") + ", true]"), R"({"x":310,"y":15})");
}

TEST_F(ReplacedBuiltInsTest, ClickingAndClearingWork) {
  const std::string box = Element("#box");
  Run(kClickAtom, "[" + box + "]");
  EXPECT_EQ(Run(kIsSelectedAtom, "[" + box + "]"), "true");
  const std::string text = Element("#text");
  Run(kClearAtom, "[" + text + "]");
  EXPECT_EQ(Call("function(e) { return e.value; }", "[" + text + "]"), R"("")");
}

TEST_F(ReplacedBuiltInsTest, ScriptsPassListsInAndOut) {
  EXPECT_EQ(
      Call("function(list) { return [list.length, list[1], document.getElementById('box').id]; }", R"([["a", "b"]])"),
      R"([2,"b","box"])");
  // An object that holds itself has no JSON form, so the call has to end in an error instead of
  // following the cycle.
  EXPECT_EQ(Call("function() { const a = {}; a.self = a; return a; }"), "javascript error: circular reference");
}

}  // namespace
