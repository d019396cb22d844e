/*
 * Runs the two element search atoms, one answering a single element and one a list, in an opened
 * page and checks the ids or error texts that come back. Found builds the JSON arguments, runs one
 * of the atoms and has the page turn the references in its answer into ids. Results and failures
 * come back through the same string, so a table column can hold either. Open has to come first,
 * since the references point into the opened page.
 */
#include <map>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "velmoradriver/scripts/atom_harness.h"
#include "velmoradriver/scripts/atoms.h"

namespace {

using ::testing::StartsWith;

// The first dup stands before and outside #root, so a search by id that ignored its root would
// pick the wrong span. The source of l1 has three spaces where its locator has one, so that match
// depends on collapsed whitespace.
const std::map<std::string, TestPage> kPages = {
    {"/find",
     "<span id='dup'>first dup</span>"
     "<div id='a' class='x y' name='n'>A</div>"
     "<p id='p1' class='item'>one</p><p id='p2' class='item'>two</p>"
     "<span id='dotted' class='dotted.name'>dot</span>"
     "<a id='l1' href='/x'>Visible   link</a>"
     "<a id='l2' href='/y'>Another <b id='lb'>link</b> text</a>"
     "<a id='l3' href='/z' style='display: none'>Hidden link</a>"
     "<div id='root'><span id='dup'>in root</span><b id='b' name='n'>b</b><p id='p3'>three</p></div>"
     "<svg><rect id='r' width='5' height='5'/></svg>"
     "<div id='host'></div>"
     "<script>document.getElementById('host').attachShadow({mode: 'open'}).innerHTML ="
     " '<div id=\"inner-root\"><i id=\"deep\">deep</i></div>';</script>"},
};

// The ids of the elements found: one id, ids joined with ",", "null", or the
// error message.
constexpr char kIdsOf[] =
    "function(found) {"
    "  if (found === null) return 'null';"
    "  return Array.isArray(found) ? found.map(e => e.id).join(',') : found.id;"
    "}";

class FindAtomsTest : public AtomHarness {
 protected:
  FindAtomsTest() : AtomHarness(kPages) {}

  // What the search for `locator` (JSON) below `root` (a selector, or none)
  // found.
  std::string Found(bool one, const std::string& locator, const std::string& root = "") {
    std::string args = "[" + locator;
    if (!root.empty()) args += ", " + Element(root);
    args += "]";
    const std::string found = Run(one ? kFindElementAtom : kFindElementsAtom, args);
    // A result is JSON: null, an object for one reference or an array for several. An error
    // message starts with a plain word, so its first character tells it apart and it is returned
    // unchanged.
    if (found != "null" && found.front() != '{' && found.front() != '[') return found;
    // The added brackets make the result one argument, so an array of two references reaches the
    // function as one array, not as two parameters.
    const std::string ids = Call(kIdsOf, "[" + found + "]");
    // The ids arrive as a quoted JSON string: for p1,p2 it has 7 characters, and substr(1, 5)
    // leaves the 5 between the quotes.
    return ids.substr(1, ids.size() - 2);
  }
};

TEST_F(FindAtomsTest, EachStrategyFindsItsElementsInDocumentOrder) {
  Open("/find");
  // The two expectations part when nothing matches: the list joins to an empty string, while the
  // single search gives null.
  struct Case {
    const char* locator;
    const char* root;
    const char* all;
    const char* first;
  } cases[] = {
      {R"({"css selector": "p"})", "", "p1,p2,p3", "p1"},
      {R"({"css": "  .item  "})", "", "p1,p2", "p1"},
      {R"({"css selector": "p"})", "#root", "p3", "p3"},
      {R"({"class name": "item"})", "", "p1,p2", "p1"},
      {R"({"className": "dotted.name"})", "", "dotted", "dotted"},
      {R"({"id": "dup"})", "", "dup,dup", "dup"},
      {R"({"id": "missing"})", "", "", "null"},
      {R"({"id": ""})", "", "", "null"},
      {R"({"name": "n"})", "", "a,b", "a"},
      {R"({"name": "n"})", "#root", "b", "b"},
      {R"({"link text": "Visible link"})", "", "l1", "l1"},
      {R"({"linkText": "Another link text"})", "", "l2", "l2"},
      {R"({"link text": "Hidden link"})", "", "", "null"},
      {R"({"partial link text": "link"})", "", "l1,l2", "l1"},
      {R"({"partialLinkText": "other"})", "", "l2", "l2"},
      {R"({"tag name": "b"})", "", "lb,b", "lb"},
      {R"({"tagName": "B"})", "#root", "b", "b"},
      {R"({"xpath": "//p[@class='item']"})", "", "p1,p2", "p1"},
      {R"({"xpath": ".//span"})", "#root", "dup", "dup"},
      {R"({"xpath": "//svg:rect"})", "", "r", "r"},
      {R"({"css selector": "#deep"})", "#host >>> #inner-root", "deep", "deep"},
      {R"({"id": "deep"})", "#host >>> #inner-root", "deep", "deep"},
      {R"({"relative": {"root": {"tag name": "p"}, "filters": [{"kind": "below", "args": [{"id": "p1"}]}]}})", "",
       "p2,p3", "p2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locator) + " below " + c.root);
    EXPECT_EQ(Found(false, c.locator, c.root), c.all);
    EXPECT_EQ(Found(true, c.locator, c.root), c.first);
  }
}

TEST_F(FindAtomsTest, TheIdOfTheOneElementBelowARootIsTheRootsOwn) {
  Open("/find");
  // The document's first element of the id lies outside the root.
  EXPECT_EQ(Found(true, R"({"id": "dup"})", "#root"), "dup");
  // Both spans have the id dup, so the id alone cannot show which one was found; the text can,
  // because the outer one reads "first dup".
  EXPECT_EQ(Call("function(e) { return e.textContent; }",
                 "[" + Run(kFindElementAtom, R"([{"id": "dup"}, )" + Element("#root") + "]") + "]"),
            R"("in root")");
}

TEST_F(FindAtomsTest, BadSelectorsFailWithTheirMessages) {
  Open("/find");
  struct Case {
    const char* locator;
    const char* error;
  } cases[] = {
      {R"({"css selector": " "})", "invalid selector: No selector specified"},
      {R"({"css selector": "p[["})", "invalid selector: An invalid or illegal selector was specified"},
      {R"({"class name": ""})", "invalid selector: No class name specified"},
      {R"({"class name": "x y"})", "invalid selector: Compound class names not permitted"},
      {R"({"class name": "1x"})", "invalid selector: An invalid or illegal class name was specified"},
      {R"({"tag name": ""})", R"(invalid selector: Unable to locate an element with the tagName "")"},
      {R"x({"xpath": "//p/text()"})x",
       R"x(invalid selector: The result of the xpath expression "//p/text()" is: [object Text]. It should be an element.)x"},
      {R"({"link": "x"})", "invalid argument: Unsupported locator strategy: link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locator);
    EXPECT_EQ(Found(false, c.locator), c.error);
    EXPECT_EQ(Found(true, c.locator), c.error);
  }
  // Only the start is compared, because the text after "SyntaxError: " is the browser's own
  // wording.
  EXPECT_THAT(Found(true, R"({"xpath": "//p["})"),
              StartsWith("invalid selector: Unable to locate an element with the xpath expression //p[ because of "
                         "the following error:\nSyntaxError: "));
}

}  // namespace
