#ifndef VELMORADRIVER_HALVEX_DIALOG_MESSAGE_SOURCE_H_
#define VELMORADRIVER_HALVEX_DIALOG_MESSAGE_SOURCE_H_

#include <string>

#include "velmoradriver/status.h"

// Tells the message of the oldest JavaScript dialog a page has open. The
// DevTools client puts it into the error of a command the dialog held back.
class DialogMessageSource {
 public:
  virtual ~DialogMessageSource() = default;

  // kNoSuchAlert when no dialog is open.
  virtual Status GetDialogMessage(std::string* message) = 0;
};

#endif  // VELMORADRIVER_HALVEX_DIALOG_MESSAGE_SOURCE_H_
