#ifndef VELMORADRIVER_PROFILE_TEMPLATES_H_
#define VELMORADRIVER_PROFILE_TEMPLATES_H_

// The files a new profile starts from, as JSON text: they switch off the
// first-run screens, default-browser checks, prediction and sync-like
// features and the prompts that get in the way of automation.
extern const char kPreferencesTemplate[];
extern const char kLocalStateTemplate[];

#endif  // VELMORADRIVER_PROFILE_TEMPLATES_H_
