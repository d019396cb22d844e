/*
 * Runs the atoms that report whether an element is displayed, enabled or selected against small
 * pages built for each question. Each test opens its page, then walks a table that pairs a
 * selector with the JSON text the atom should answer. The rows are independent, as asking for a
 * state does not change the page; only the last step of the selected test alters an element, and
 * it comes after that test's table for this reason.
 */
#include <map>
#include <string>

#include "gtest/gtest.h"
#include "velmoradriver/scripts/atom_harness.h"
#include "velmoradriver/scripts/atoms.h"

namespace {

// The keys are the paths given to Open. In /shown the clipping boxes are 20px high and their first
// child fills that height, so the second child starts at y = 20, wholly outside the box. The
// shadow roots are attached by a script at the end of the body, because their hosts must exist by
// then, and they are open so that script can reach inside them.
const std::map<std::string, TestPage> kPages = {
    {"/shown",
     "<body style='margin: 0'>"
     "<div id='plain'>plain</div>"
     "<div id='display-none' style='display: none'>x</div>"
     "<div style='display: none'><span id='in-display-none'>x</span></div>"
     "<div id='visibility-hidden' style='visibility: hidden'>x</div>"
     "<table><tr id='collapsed' style='visibility: collapse'><td>x</td></tr></table>"
     "<div id='transparent' style='opacity: 0'>x</div>"
     "<div style='opacity: 0.5'><div style='opacity: 0'><span id='in-transparent'>x</span></div></div>"
     "<div id='zero-hidden' style='width: 0; height: 0; overflow: hidden'>x</div>"
     "<div id='empty'></div>"
     "<div id='zero-with-text' style='width: 0; height: 0'>text</div>"
     "<div style='overflow: hidden; height: 20px; width: 100px'>"
     "<div style='height: 20px'>top</div><div id='clipped' style='height: 20px'>clipped</div></div>"
     "<div style='overflow: auto; height: 20px; width: 100px'>"
     "<div style='height: 20px'>top</div><div id='scrollable' style='height: 20px'>scrolls</div></div>"
     "<div style='overflow: hidden; height: 20px; width: 100px'>"
     "<div id='child-shows' style='height: 0'><span style='position: relative'>x</span></div></div>"
     "<div id='before-page' style='position: absolute; left: -500px; width: 50px'>x</div>"
     "<div id='beyond-page' style='position: absolute; left: 5000px; width: 50px'>x</div>"
     "<div id='fixed-beyond' style='position: fixed; left: 9000px; width: 50px'>x</div>"
     "<details><summary id='summary'>s</summary><p id='closed-content'>c</p></details>"
     "<details open><summary>s</summary><p id='open-content'>c</p></details>"
     "<select><option id='option' style='display: none'>o</option><optgroup id='optgroup'></optgroup></select>"
     "<select style='display: none'><option id='hidden-option'>o</option></select>"
     "<input id='hidden-input' type='hidden'>"
     "<img id='image' usemap='#map' style='display: inline-block; width: 100px; height: 50px'>"
     "<map name='map'><area id='area' shape='rect' coords='0,0,10,10'>"
     "<area id='area-outside' shape='rect' coords='200,200,210,210'><area id='area-default' shape='default'></map>"
     "<map name='orphan'><area id='orphan-area' shape='rect' coords='0,0,10,10'></map>"
     "<div id='host'></div><div id='hidden-host' style='display: none'></div>"
     "<div id='slot-host'><span id='slotted'>light</span></div>"
     "<div id='hiding-slot-host'><span id='hidden-slotted'>light</span></div>"
     "<script>"
     "const shadow = (id, html) => { document.getElementById(id).attachShadow({mode: 'open'}).innerHTML = html; };"
     "shadow('host', '<span id=\"inner\">in</span>');"
     "shadow('hidden-host', '<span id=\"inner\">in</span>');"
     "shadow('slot-host', '<slot></slot>');"
     "shadow('hiding-slot-host', '<div style=\"display: none\"><slot></slot></div>');"
     "</script></body>"},
    {"/enabled",
     "<button id='button'>b</button><button id='disabled-button' disabled>b</button>"
     "<input id='disabled-input' disabled><textarea id='disabled-textarea' disabled></textarea>"
     "<select><optgroup id='disabled-group' disabled><option id='in-disabled-group'>x</option></optgroup>"
     "<option id='option'>y</option><option id='disabled-option' disabled>z</option></select>"
     "<select disabled><optgroup id='group-in-disabled'><option id='in-disabled-select'>z</option></optgroup>"
     "</select>"
     "<fieldset disabled><legend><input id='in-first-legend'></legend><legend><input id='in-second-legend'></legend>"
     "<div><input id='in-fieldset'></div><fieldset><input id='in-inner-fieldset'></fieldset></fieldset>"
     "<div id='div' disabled>d</div>"},
    {"/selected",
     "<select><option id='selected' selected>a</option><option id='unselected'>b</option></select>"
     "<input id='checked' type='checkbox' checked><input id='unchecked' type='checkbox'>"
     "<input id='radio' type='radio' checked><input id='text' value='on'><div id='div'>d</div>"},
};

class StateAtomsTest : public AtomHarness {
 protected:
  StateAtomsTest() : AtomHarness(kPages) {}

  // The opacity flag is passed explicitly in both cases, so the tests do not depend on what the
  // atom does when it is left out.
  std::string Displayed(const std::string& selector, bool ignore_opacity) {
    return Run(kIsDisplayedAtom, "[" + Element(selector) + (ignore_opacity ? ", true]" : ", false]"));
  }
};

// Position counts by whether scrolling could bring the element into view. #before-page ends at
// -500 + 50 = -450, left of the page's origin, where no scrolling reaches. #beyond-page at 5000
// can be scrolled to, while #fixed-beyond at 9000 stays put however far the page scrolls. In the
// same way #clipped is lost behind overflow: hidden, but #scrollable, with the same geometry, is
// shown because its box has overflow: auto.
TEST_F(StateAtomsTest, DisplayedIsWhatAUserCouldSee) {
  Open("/shown");
  // The two expectations differ only for #transparent and #in-transparent, the second of which
  // gets its zero opacity from an ancestor. An element without size of its own can still be shown
  // through its content, as #zero-with-text and #child-shows are, unless its own overflow hides
  // that content, as in #zero-hidden.
  struct Case {
    const char* selector;
    const char* shown;
    const char* shown_ignoring_opacity;
  } cases[] = {
      {"#plain", "true", "true"},
      {"body", "true", "true"},
      {"#display-none", "false", "false"},
      {"#in-display-none", "false", "false"},
      {"#visibility-hidden", "false", "false"},
      {"#collapsed", "false", "false"},
      {"#transparent", "false", "true"},
      {"#in-transparent", "false", "true"},
      {"#zero-hidden", "false", "false"},
      {"#empty", "false", "false"},
      {"#zero-with-text", "true", "true"},
      {"#clipped", "false", "false"},
      {"#scrollable", "true", "true"},
      {"#child-shows", "true", "true"},
      {"#before-page", "false", "false"},
      {"#beyond-page", "true", "true"},
      {"#fixed-beyond", "false", "false"},
      {"#summary", "true", "true"},
      {"#closed-content", "false", "false"},
      {"#open-content", "true", "true"},
      {"#option", "true", "true"},
      {"#optgroup", "true", "true"},
      {"#hidden-option", "false", "false"},
      {"#hidden-input", "false", "false"},
      {"#area", "true", "true"},
      {"#area-outside", "false", "false"},
      {"#area-default", "true", "true"},
      {"map", "true", "true"},
      {"#orphan-area", "false", "false"},
      {"#host >>> #inner", "true", "true"},
      {"#hidden-host >>> #inner", "false", "false"},
      {"#slotted", "true", "true"},
      {"#hidden-slotted", "false", "false"},
  };
  // Some elements take their answer from another one. #option is shown despite its own display:
  // none because its select is shown, and #hidden-option is not because its select is hidden. An
  // area needs an image that uses its map, which #orphan-area lacks, and must lie on it:
  // #area-outside starts at 200,200 while the image is 100 by 50. Slotted content follows the
  // shadow tree it is rendered in, so #hidden-slotted is hidden by the div around its slot.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(Displayed(c.selector, false), c.shown);
    EXPECT_EQ(Displayed(c.selector, true), c.shown_ignoring_opacity);
  }
  // A document is a node but not an Element, so the atom must reject it with an error instead of
  // answering false.
  EXPECT_EQ(Run(kIsDisplayedAtom, "[" + Call("function() { return document; }") + ", false]"),
            "javascript error: Argument to isShown must be of type Element");
}

// Options inherit the disabled state from their optgroup or select, and controls from an enclosing
// fieldset, even through an inner fieldset that is not disabled itself. The exception is a
// disabled fieldset's first legend, so #in-first-legend stays enabled and #in-second-legend does
// not. #div carries the attribute too, but it has no meaning on a div, which therefore counts as
// enabled.
TEST_F(StateAtomsTest, ControlsAreDisabledByThemselvesTheirSelectOrTheirFieldset) {
  Open("/enabled");
  struct Case {
    const char* selector;
    const char* enabled;
  } cases[] = {
      {"#button", "true"},
      {"#disabled-button", "false"},
      {"#disabled-input", "false"},
      {"#disabled-textarea", "false"},
      {"#disabled-group", "false"},
      {"#in-disabled-group", "false"},
      {"#option", "true"},
      {"#disabled-option", "false"},
      {"#group-in-disabled", "false"},
      {"#in-disabled-select", "false"},
      {"#in-first-legend", "true"},
      {"#in-second-legend", "false"},
      {"#in-fieldset", "false"},
      {"#in-inner-fieldset", "false"},
      {"#div", "true"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(kIsEnabledAtom, "[" + Element(c.selector) + "]"), c.enabled) << c.selector;
  }
}

// Elements that cannot be selected, such as #text and #div, answer false rather than raising an
// error.
TEST_F(StateAtomsTest, SelectedIsTheStateOfOptionsCheckboxesAndRadios) {
  Open("/selected");
  struct Case {
    const char* selector;
    const char* selected;
  } cases[] = {
      {"#selected", "true"}, {"#unselected", "false"}, {"#checked", "true"}, {"#unchecked", "false"},
      {"#radio", "true"},    {"#text", "false"},       {"#div", "false"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(kIsSelectedAtom, "[" + Element(c.selector) + "]"), c.selected) << c.selector;
  }
  // The state, not the attribute.
  Call("function(e) { e.checked = false; }", "[" + Element("#checked") + "]");
  // Setting the property leaves the checked attribute in the markup, so an atom that read the
  // attribute would still answer true here.
  EXPECT_EQ(Run(kIsSelectedAtom, "[" + Element("#checked") + "]"), "false");
}

}  // namespace
