#ifndef VELMORADRIVER_OPEN_DIALOG_HANDLING_H_
#define VELMORADRIVER_OPEN_DIALOG_HANDLING_H_

#include "velmoradriver/status.h"

class Session;
class WebView;

// Deals with a dialog already open in `web_view` as the session's unhandled
// prompt behaviour says: "accept" and "dismiss" (either also "and notify")
// answer it with the session's prompt text. Answers kOk when the command may
// go on, that is when no dialog was open, or in a W3C session under "accept",
// "dismiss" or an unrecognised behaviour; otherwise kUnexpectedAlertOpen
// carrying the dialog's text.
Status HandleOpenDialog(Session* session, WebView* web_view);

#endif  // VELMORADRIVER_OPEN_DIALOG_HANDLING_H_
