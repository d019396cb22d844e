/*
 * Runs the atoms that scroll to, click, clear and submit elements, and checks their answers
 * together with the effect on the page. Most tests are tables: each row runs an atom on one
 * element, then compares the returned text and, where the page carries the event log, the events
 * it caused. Focus, selection and scroll positions stay in the page from one row to the next, so
 * several expectations hold only in the order given. A successful action answers null and a
 * refused one answers its error message.
 */
#include <map>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/scripts/atom_harness.h"
#include "velmoradriver/scripts/atoms.h"

namespace {

// Records the events of the types in window.watched as "type:id" in
// window.events.
constexpr char kEventLog[] =
    "<script>window.events = [];"
    "for (const type of ['mousemove', 'mouseover', 'mousedown', 'mouseup', 'click', 'change', 'focus', 'blur',"
    "                    'submit', 'formdata']) {"
    "  document.addEventListener(type, e => events.push(type + ':' + (e.target.id || e.target.nodeName)), true);"
    "}</script>";

// The target in /scroll lies in two nested scrollers far down a tall page, so no single scroll
// brings it into view. The forms in /submit all target the sink iframe, which keeps the submission
// from replacing the page and its window.events. The log script stands last in its pages, after
// the elements it watches, and listens in the capture phase because focus and blur do not bubble.
const std::map<std::string, TestPage> kPages = {
    {"/scroll",
     "<body style='margin: 0; height: 3000px'>"
     "<div id='outer' style='position: absolute; top: 1500px; width: 200px; height: 100px; overflow: auto'>"
     "<div style='height: 400px'></div>"
     "<div id='inner' style='width: 150px; height: 80px; overflow: auto'>"
     "<div style='height: 300px'></div><div id='target' style='width: 50px; height: 20px'>t</div>"
     "<div style='height: 300px'></div></div>"
     "<div style='height: 400px'></div></div>"
     "<div id='small' style='position: absolute; top: 2000px; width: 100px; height: 100px; overflow: auto'>"
     "<div style='height: 500px'></div><div id='tall' style='height: 300px'>tall</div>"
     "<div style='height: 500px'></div></div>"
     "</body>"},
    {"/frame", "<iframe src='/scroll' style='width: 300px; height: 200px'></iframe>"},
    {"/clickable",
     "<body style='margin: 0'>"
     "<button id='button' style='position: absolute; top: 0; width: 100px; height: 40px'>"
     "<style>#label { position: absolute; left: 0; top: 0; width: 50px; height: 40px }</style>"
     "<span id='label'>Label</span>"
     "</button>"
     "<div id='covered' style='position: absolute; top: 100px; width: 100px; height: 40px'>under</div>"
     "<div id='overlay' style='position: absolute; top: 100px; width: 200px; height: 100px'></div>"
     "</body>"},
    {"/click",
     std::string("<input id='input'><input id='checkbox' type='checkbox'>"
                 "<button id='disabled' disabled>d</button><div id='hidden' style='display: none'>h</div>"
                 "<select id='single'><option id='first'>1</option><option id='second'>2</option></select>"
                 "<select id='multiple' multiple><option id='m1' selected>1</option><option id='m2'>2</option>"
                 "</select>") +
         kEventLog},
    {"/clear", std::string("<input id='text' value='some text'><textarea id='textarea'>lines\nof text</textarea>"
                           "<input id='empty-number' type='number'><input id='number' type='number' value='42'>"
                           "<div id='editable' contenteditable='true'><b>bold</b> text</div>"
                           "<div contenteditable='true'><p id='inherits'>inner</p></div>"
                           "<input id='readonly' value='r' readonly><input id='disabled' value='d' disabled>"
                           "<input id='hidden' value='h' style='display: none'>"
                           "<input id='no-pointer' value='p' style='pointer-events: none'>"
                           "<input id='checkbox' type='checkbox'><div id='div'>d</div>") +
                   kEventLog},
    {"/submit",
     std::string("<iframe name='sink'></iframe>"
                 "<form id='form' action='/submitted' target='sink'><input id='control' name='q'></form>"
                 "<form id='cancelling' action='/submitted' target='sink' onsubmit='return false'>"
                 "<input id='cancelled-control'></form>"
                 "<form id='shadowed' action='/submitted' target='sink'><input id='named-submit' name='submit'>"
                 "</form><div id='outside'>o</div>") +
         kEventLog},
    {"/submitted", "<p>submitted</p>"},
    {"/options",
     "<select><option id='a'>a</option><option id='b' disabled>b</option>"
     "<optgroup disabled><option id='c'>c</option></optgroup></select>"
     "<select disabled><option>x</option><option id='d'>d</option></select>"},
    {"/design", "<p id='words'>designed <b>words</b></p><script>document.designMode = 'on'</script>"},
};

class InteractionAtomsTest : public AtomHarness {
 protected:
  InteractionAtomsTest() : AtomHarness(kPages) {}

  // The events logged since the last call, joined with ",".
  std::string TakeEvents() {
    // Reading also empties the log, so each call covers only what happened since the one before.
    // The answer keeps its JSON quotes, which is why callers add quotes to the expected text and
    // an empty log reads as a pair of quotes.
    return Call("function() { const taken = window.events.join(','); window.events = []; return taken; }");
  }
};

// Whether the element's box lies wholly inside each of its scrolling
// ancestors and the viewport, and whether `point` is its top-left.
constexpr char kInViewAt[] =
    "function(element, point) {"
    "  const box = element.getBoundingClientRect();"
    "  const inside = (outer, inner) => inner.top >= outer.top && inner.bottom <= outer.bottom &&"
    "                                    inner.left >= outer.left && inner.right <= outer.right;"
    "  for (let node = element.parentElement; node !== document.body; node = node.parentElement) {"
    "    if (!inside(node.getBoundingClientRect(), box)) return 'outside ' + node.id;"
    "  }"
    "  if (!inside({top: 0, left: 0, bottom: innerHeight, right: innerWidth}, box)) return 'outside the viewport';"
    "  return point.x === box.left && point.y === box.top ? 'in view' : 'at ' + JSON.stringify(point);"
    "}";

TEST_F(InteractionAtomsTest, LocationInViewScrollsEveryContainerAndTheFrame) {
  Open("/scroll");
  const std::string target = Element("#target");
  // The false asks for the top-left corner instead of the middle, which is the point that
  // kInViewAt compares with the element's box.
  const std::string point = Run(kGetLocationInViewAtom, "[" + target + ", false]");
  EXPECT_EQ(Call(kInViewAt, "[" + target + ", " + point + "]"), R"("in view")");

  Open("/frame");
  std::string frame;
  ASSERT_TRUE(view()
                  ->GetFrameByFunction("", "function() { return document.querySelector('iframe'); }",
                                       ostrel::ListValue(), &frame)
                  .IsOk());
  // The lookup, the atom and the check all get the same frame, so the reference resolves there and
  // the point is measured against the frame's own viewport, as innerWidth and innerHeight are in
  // kInViewAt.
  const std::string in_frame = Call("function() { return document.getElementById('target'); }", "[]", frame);
  const std::string frame_point = Run(kGetLocationInViewAtom, "[" + in_frame + ", false]", frame);
  EXPECT_EQ(Call(kInViewAt, "[" + in_frame + ", " + frame_point + "]", frame), R"("in view")");
}

TEST_F(InteractionAtomsTest, ARegionLargerThanItsContainerMeetsItsStartOrItsMiddle) {
  Open("/scroll");
  const std::string tall = Element("#tall");
  // The region's top against the container's top, once aligned and once
  // centred.
  const std::string offset =
      "function(e) { return e.getBoundingClientRect().top - e.parentElement.getBoundingClientRect().top; }";
  // The region is 200 high and its container 100, so it cannot fit whichever way it is scrolled.
  const std::string region = R"({"left": 0, "top": 0, "width": 50, "height": 200})";
  Run(kGetLocationInViewAtom, "[" + tall + ", false, " + region + "]");
  EXPECT_EQ(Call(offset, "[" + tall + "]"), "0");
  // Centring puts the middle of the region on the middle of the container: (100 - 200) / 2 gives a
  // top of -50, so 50 pixels are cut off at either end.
  Run(kGetLocationInViewAtom, "[" + tall + ", true, " + region + "]");
  EXPECT_EQ(Call(offset, "[" + tall + "]"), "-50");
}

TEST_F(InteractionAtomsTest, ClickableAnswersWhoWouldReceiveTheClick) {
  Open("/clickable");
  // The label covers the left 50 pixels of the 100 pixel wide button, so x 90 hits the button
  // itself and x 10 its descendant, which still counts as clickable but adds a message. At (50,
  // 120) the later overlay lies over the covered box, and at (-10, -10) there is no element to
  // name. The body has no margin and the page is not scrolled, so the style offsets serve as
  // viewport coordinates.
  struct Case {
    const char* selector;
    const char* point;
    const char* answer;
  } cases[] = {
      {"#button", R"x({"x": 90, "y": 20})x", R"x({"clickable":true})x"},
      {"#button", R"x({"x": 10, "y": 20})x",
       R"x({"clickable":true,"message":"Element's descendant would receive the click. Consider clicking the )x"
       R"x(descendant instead. Descendant: <span id=\"label\">...</span>"})x"},
      {"#covered", R"x({"x": 50, "y": 120})x",
       R"x({"clickable":false,"message":"Element <div id=\"covered\" style=\"position: absolute; top: 100px; )x"
       R"x(width: 100px; height: 40px\">...</div> is not clickable at point (50, 120). Other element would )x"
       R"x(receive the click: <div id=\"overlay\" style=\"position: absolute; top: 100px; width: 200px; )x"
       R"x(height: 100px\"></div>"})x"},
      {"#button", R"x({"x": -10, "y": -10})x",
       R"x({"clickable":false,"message":"Element is not clickable at point (-10, -10)"})x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.selector) + " at " + c.point);
    EXPECT_EQ(Run(kIsElementClickableAtom, "[" + Element(c.selector) + ", " + c.point + "]"), c.answer);
  }
}

TEST_F(InteractionAtomsTest, ClickFiresTheMouseSequenceAndActsOnTheElement) {
  Open("/click");
  // The rows build on each other. A blur names the element focused by an earlier row: the disabled
  // button takes no focus, so the checkbox still has it when #second is clicked. The second click
  // on #second finds it selected and its select focused, and therefore logs no blur, focus or
  // change.
  struct Case {
    const char* selector;
    const char* events;
  } cases[] = {
      {"#input", "mousemove:input,mouseover:input,mousedown:input,focus:input,mouseup:input,click:input"},
      {"#checkbox",
       "mousemove:checkbox,mouseover:checkbox,mousedown:checkbox,blur:input,focus:checkbox,mouseup:checkbox,"
       "click:checkbox,change:checkbox"},
      // No click on a disabled control.
      {"#disabled", "mousemove:disabled,mouseover:disabled,mousedown:disabled,mouseup:disabled"},
      // No press over an option; a single choice changes once.
      {"#second",
       "mousemove:second,mouseover:second,blur:checkbox,focus:single,mouseup:second,click:second,change:single"},
      {"#second", "mousemove:second,mouseover:second,mouseup:second,click:second"},
      {"#m1", "mousemove:m1,mouseover:m1,blur:single,focus:multiple,mouseup:m1,click:m1,change:multiple"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(Run(kClickAtom, "[" + Element(c.selector) + "]"), "null");
    EXPECT_EQ(TakeEvents(), std::string("\"") + c.events + "\"");
  }
  // One click turned the checkbox on and a repeated click left #second selected, but #m1 started
  // selected and a click in a multiple select toggles, so it is now off.
  EXPECT_EQ(Run(kIsSelectedAtom, "[" + Element("#checkbox") + "]"), "true");
  EXPECT_EQ(Run(kIsSelectedAtom, "[" + Element("#second") + "]"), "true");
  EXPECT_EQ(Run(kIsSelectedAtom, "[" + Element("#m1") + "]"), "false");

  // A point is relative to the element; a point without coordinates, as the
  // selected flag of an option passes it, is the middle.
  const std::string click_offset =
      "function(e) { return new Promise(resolve => e.addEventListener('click', event => {"
      "  const box = e.getBoundingClientRect();"
      "  resolve([event.clientX - box.left, event.clientY - box.top]); }, {once: true})); }";
  const std::string input = Element("#input");
  // The promise is stored and not returned, because a returned one would be waited for before the
  // click that settles it. Its listener is already attached when this call ends, since a promise
  // runs its executor at once.
  Call("function(e) { window.offset = (" + click_offset + ")(e); }", "[" + input + "]");
  EXPECT_EQ(Run(kClickAtom, "[" + input + R"(, {"x": 2, "y": 3}])"), "null");
  // Returning the stored promise now yields the recorded offset, as the click has happened.
  EXPECT_EQ(Call("function() { return window.offset; }"), "[2,3]");
  EXPECT_EQ(Run(kClickAtom, "[" + Element("#m2") + ", true]"), "null");
  EXPECT_EQ(Run(kIsSelectedAtom, "[" + Element("#m2") + "]"), "true");
  // Drops the events of the last two clicks, so that the empty log checked below speaks for the
  // hidden element alone.
  TakeEvents();

  EXPECT_EQ(Run(kClickAtom, "[" + Element("#hidden") + "]"),
            "element not interactable: Element is not currently visible and may not be manipulated");
  EXPECT_EQ(TakeEvents(), R"("")");
}

TEST_F(InteractionAtomsTest, ClearEmptiesEditableElementsAndLeavesTheFocusToTheBody) {
  Open("/clear");
  // The order matters here too: #empty-number keeps the focus because there was nothing to clear,
  // and so the #editable row starts with its blur. The editable div gets no change event, unlike
  // the form controls.
  struct Case {
    const char* selector;
    const char* events;
    const char* focus_after;
  } cases[] = {
      {"#text", "focus:text,change:text,blur:text", "BODY"},
      {"#textarea", "focus:textarea,change:textarea,blur:textarea", "BODY"},
      {"#number", "focus:number,change:number,blur:number", "BODY"},
      // Nothing to change: only focused.
      {"#empty-number", "focus:empty-number", "INPUT"},
      // The element that had the focus loses it first.
      {"#editable", "blur:empty-number,focus:editable,blur:editable", "BODY"},
  };
  // A contenteditable element has no value property, so its markup is read instead.
  const std::string emptied = "function(e) { return e.value === undefined ? e.innerHTML : e.value; }";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    const std::string element = Element(c.selector);
    EXPECT_EQ(Run(kClearAtom, "[" + element + "]"), "null");
    EXPECT_EQ(Call(emptied, "[" + element + "]"), R"("")");
    EXPECT_EQ(TakeEvents(), std::string("\"") + c.events + "\"");
    EXPECT_EQ(Evaluate("document.activeElement.nodeName"), std::string("\"") + c.focus_after + "\"");
  }
  // Editable through its parent.
  EXPECT_EQ(Run(kClearAtom, "[" + Element("#inherits") + "]"), "null");

  // There are two kinds of refusal: the first three elements can be interacted with but not
  // edited, while the last three are disabled, not displayed or closed to pointer events.
  struct Refusal {
    const char* selector;
    const char* error;
  } refusals[] = {
      {"#readonly", "invalid element state: Element must be user-editable in order to clear it."},
      {"#checkbox", "invalid element state: Element must be user-editable in order to clear it."},
      {"#div", "invalid element state: Element must be user-editable in order to clear it."},
      {"#disabled", "invalid element state: Element is not currently interactable and may not be manipulated"},
      {"#hidden", "invalid element state: Element is not currently interactable and may not be manipulated"},
      {"#no-pointer", "invalid element state: Element is not currently interactable and may not be manipulated"},
  };
  for (const Refusal& r : refusals) {
    EXPECT_EQ(Run(kClearAtom, "[" + Element(r.selector) + "]"), r.error) << r.selector;
  }

  // Without a body the focus has nowhere to go.
  const std::string text = Element("#text");
  // The input was emptied above, and an empty control is only focused, so it needs a new value to
  // get as far as giving up the focus. It moves under the root element before the body goes,
  // because it would otherwise be removed along with it. The page is unusable for other checks
  // afterwards, so this comes last.
  Call("function(e) { e.value = 'again'; document.documentElement.appendChild(e); document.body.remove(); }",
       "[" + text + "]");
  EXPECT_EQ(Run(kClearAtom, "[" + text + "]"), "unknown error: Cannot unfocus element after clearing.");
}

TEST_F(InteractionAtomsTest, ClickLeavesADisabledOptionUnselected) {
  Open("/options");
  // Disabled itself, in a disabled group, in a disabled select.
  for (const char* selector : {"#b", "#c", "#d"}) {
    SCOPED_TRACE(selector);
    // Clicking a disabled option is not an error: the atom answers null and the selection stays.
    // None of the three is selected to begin with, since an enabled option or, in the disabled
    // select, an earlier one is the default.
    EXPECT_EQ(Run(kClickAtom, "[" + Element(selector) + "]"), "null");
    EXPECT_EQ(Run(kIsSelectedAtom, "[" + Element(selector) + "]"), "false");
  }
  EXPECT_EQ(Run(kIsSelectedAtom, "[" + Element("#a") + "]"), "true");
}

TEST_F(InteractionAtomsTest, ClearEmptiesAnElementOfADocumentInDesignMode) {
  Open("/design");
  // The paragraph has no contenteditable of its own; it can be edited only because the page's
  // script switches on designMode for the whole document. The nested bold element has to go as
  // well, hence the check of innerHTML.
  const std::string words = Element("#words");
  EXPECT_EQ(Run(kClearAtom, "[" + words + "]"), "null");
  EXPECT_EQ(Call("function(e) { return e.innerHTML; }", "[" + words + "]"), R"("")");
}

TEST_F(InteractionAtomsTest, SubmitSubmitsTheFormUnlessItsSubmitEventIsCancelled) {
  Open("/submit");
  // The formdata event fires when the browser collects the form's data, so it shows that the
  // submission went ahead. The cancelling form logs its submit event alone, as its handler returns
  // false. A control inside a form and the form itself lead to the same submission.
  struct Case {
    const char* selector;
    const char* events;
  } cases[] = {
      {"#control", "submit:form,formdata:form"},
      {"#form", "submit:form,formdata:form"},
      {"#cancelled-control", "submit:cancelling"},
      // A control named "submit" hides the form's own method.
      {"#named-submit", "submit:shadowed,formdata:shadowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(Run(kSubmitAtom, "[" + Element(c.selector) + "]"), "null");
    EXPECT_EQ(TakeEvents(), std::string("\"") + c.events + "\"");
  }
  EXPECT_EQ(Run(kSubmitAtom, "[" + Element("#outside") + "]"),
            "no such element: Element was not in a form, so could not submit.");
}

}  // namespace
