/*
 * Runs the element scripts on small pages whose styles fix every position, and compares their
 * results as exact JSON or error text. A test opens its page, then turns each selector into an
 * element reference and passes that to the script under test. The cases of a test share one loaded
 * page, so scrolling done by one case is still there for the next.
 */
#include <map>
#include <string>

#include "gtest/gtest.h"
#include "velmoradriver/scripts/atom_harness.h"
#include "velmoradriver/scripts/injected_scripts.h"

namespace {

// Zero margins and absolute positions keep the browser's default spacing out of the expected
// numbers. Changing a style or a coordinate here changes the results worked out from it below.
const std::map<std::string, TestPage> kPages = {
    {"/region",
     "<body style='margin: 0'>"
     "<div id='box' style='position: absolute; left: 10px; top: 20px; width: 30px; height: 40px'></div>"
     "<div id='cut' style='position: absolute; left: -20px; top: 5px; width: 50px; height: 10px'></div>"
     "<div id='far' style='position: absolute; left: 10px; top: 5000px; width: 30px; height: 10px'></div>"
     "<img id='image' usemap='#map' style='position: absolute; top: 200px; width: 100px; height: 100px'>"
     "<img id='upper-image' usemap='#UPPER'>"
     "<map name='map'>"
     "<area id='rect' shape='rect' coords='10,20,30,60'><area id='circle' shape='circle' coords='5,5,10'>"
     "<area id='poly' shape='POLY' coords='10,10,30,5,20,40'><area id='no-shape' coords='1,2,3,4'>"
     "<area id='bad-rect' shape='rect' coords='1,2,3'><area id='bad-circle' shape='circle' coords='1,2'>"
     "<area id='default' shape='default'></map>"
     "<map name='upper'><area id='upper-area' shape='rect' coords='0,0,1,1'></map>"
     "<map><area id='nameless' shape='rect' coords='0,0,1,1'></map>"
     "<map name='unused'><area id='unused-area' shape='rect' coords='0,0,1,1'></map>"
     "<div><area id='loose' shape='rect' coords='0,0,1,1'></div>"
     "</body>"},
    {"/location",
     "<body style='margin: 0; height: 3000px'>"
     "<div id='cut' style='position: absolute; left: -50px; top: 10px; width: 100px; height: 20px'></div>"
     "<div style='position: absolute; top: 100px; width: 100px; height: 50px; overflow: hidden'>"
     "<div id='wide' style='width: 300px; height: 20px'></div></div>"
     "<div id='covered' style='position: absolute; left: 200px; top: 200px; width: 40px; height: 40px'></div>"
     "<div style='position: absolute; left: 200px; top: 200px; width: 100px; height: 100px'></div>"
     "<div id='below' style='position: absolute; top: 2000px; width: 40px; height: 20px'></div>"
     "<div id='gone' style='display: none'></div>"
     "</body>"},
    {"/options",
     "<select><option id='single'>a</option></select><select multiple><optgroup><option id='multiple'>b</option>"
     "</optgroup></select><datalist><option id='loose'>c</option></datalist><div id='div'>d</div>"},
};

class ElementScriptsTest : public AtomHarness {
 protected:
  // The map is taken by value, so each test gets its own copy and kPages stays whole.
  ElementScriptsTest() : AtomHarness(kPages) {}
};

TEST_F(ElementScriptsTest, RegionIsTheVisiblePartOrTheAreasBox) {
  Open("/region");
  struct Case {
    const char* selector;
    // Regions are relative to the element, so #box starts at 0,0. #cut begins 20px left of the
    // page, which leaves 30 of its 50px from left 20, whereas #far lies below the viewport and is
    // not cut. For areas, #poly spans x 10 to 30 and y 5 to 40, giving 20 by 35, and #no-shape is
    // read as a rectangle. The circle's box would start at 5 - 10 = -5; the expected corner is 0,
    // with the full width of 20.
    const char* region;
  } cases[] = {
      {"#box", R"({"height":40,"left":0,"top":0,"width":30})"},
      {"#cut", R"({"height":10,"left":20,"top":0,"width":30})"},
      {"#far", R"({"height":10,"left":0,"top":0,"width":30})"},
      {"#rect", R"({"height":40,"left":10,"top":20,"width":20})"},
      {"#circle", R"({"height":20,"left":0,"top":0,"width":20})"},
      {"#poly", R"({"height":35,"left":10,"top":5,"width":20})"},
      {"#no-shape", R"({"height":2,"left":1,"top":2,"width":2})"},
      {"#bad-rect", "javascript error: failed to detect the region of the area"},
      {"#bad-circle", "javascript error: failed to detect the region of the area"},
      {"#default", "javascript error: shape=default is not supported"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(kGetElementRegionScript, "[" + Element(c.selector) + "]"), c.region) << c.selector;
  }
  // The document also comes back as a reference that can be passed as an argument, so it is the
  // script that has to turn it down.
  EXPECT_EQ(Call(kGetElementRegionScript, "[" + Call("function() { return document; }") + "]"),
            "javascript error: [object HTMLDocument] is not an element");
}

TEST_F(ElementScriptsTest, AnAreasImageIsTheOneThatUsesItsMap) {
  Open("/region");
  struct Case {
    const char* selector;
    // The id of the expected image in JSON quotes, or the error. #upper-area shows that usemap
    // '#UPPER' finds the map named 'upper', so case does not matter.
    const char* image;
  } cases[] = {
      {"#rect", R"("image")"},
      {"#upper-area", R"("upper-image")"},
      {"#nameless", "javascript error: area's parent map must have a name"},
      {"#unused-area", "javascript error: no img is found for the area"},
      {"#loose", "javascript error: the area is not within a map"},
  };
  for (const Case& c : cases) {
    const std::string image = Call(kFindImageOfAreaScript, "[" + Element(c.selector) + "]");
    // A result starting with a brace is an element reference, and a second call swaps it for the
    // element's id; anything else is an error message and is compared as it stands.
    EXPECT_EQ(image.front() == '{' ? Call("function(e) { return e.id; }", "[" + image + "]") : image, c.image)
        << c.selector;
  }
}

TEST_F(ElementScriptsTest, LocationIsTheMiddleOfTheVisiblePartScrolledIntoView) {
  Open("/location");
  // The viewport's height depends on the browser window, so it is read from the page instead of
  // being written into the expected result.
  const std::string inner_height = Evaluate("innerHeight");
  struct Case {
    const char* selector;
    bool center;
    // #cut shows x 0 to 50, so its middle is 25,20 and its corner 0,10. #wide is clipped to 100px
    // by its parent, so its middle is x 50. #below is 20px high, so once its bottom meets the
    // viewport's, its middle is 10px higher: 590 for a height of 600. It scrolls the page, so
    // cases that expect unscrolled positions must come before it.
    std::string location;
  } cases[] = {
      {"#cut", true, R"({"x":25,"y":20})"},
      {"#cut", false, R"({"x":0,"y":10})"},
      {"#wide", true, R"({"x":50,"y":110})"},
      // Covered, but in view: not scrolled.
      {"#covered", true, R"({"x":220,"y":220})"},
      // Scrolled so that its bottom meets the viewport's.
      {"#below", true, R"({"x":20,"y":)" + std::to_string(std::stoi(inner_height) - 10) + "}"},
      {"#gone", true, "element not interactable: [object HTMLDivElement] has no size and location"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(Call(kGetElementLocationScript, "[" + Element(c.selector) + (c.center ? ", true]" : ", false]")),
              c.location);
  }
  EXPECT_EQ(Call(kGetElementLocationScript, "[" + Call("function() { return document; }") + ", true]"),
            "javascript error: [object HTMLDocument] is not an element");
}

TEST_F(ElementScriptsTest, AnOptionTogglesInAMultipleSelect) {
  Open("/options");
  struct Case {
    const char* selector;
    // #multiple sits inside an optgroup, so its select has to be found beyond the direct parent.
    // #loose is a real option, but its parent is a datalist, which gives an error instead of
    // false.
    const char* toggleable;
  } cases[] = {
      {"#single", "false"},
      {"#multiple", "true"},
      {"#loose", "javascript error: option element is not in a select"},
      {"#div", "javascript error: element is not an option"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(kIsOptionElementToggleableScript, "[" + Element(c.selector) + "]"), c.toggleable) << c.selector;
  }
}

}  // namespace
