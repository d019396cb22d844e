/*
 * Holds two JSON texts, a new profile's preferences and its local state, and no logic. The header
 * has to be included here: a const array at namespace scope is private to its file unless an
 * extern declaration comes first, so without it users of the header would fail to link.
 */
#include "velmoradriver/profile_templates.h"

const char kPreferencesTemplate[] = R"({
  "alternate_error_pages": {
    "enabled": false
  },
  "autofill": {
    "enabled": false
  },
  "browser": {
    "check_default_browser": false
  },
  "distribution": {
    "import_bookmarks": false,
    "import_history": false,
    "import_search_engine": false,
    "make_halvex_default_for_user": false,
    "skip_first_run_ui": true
  },
  "dns_prefetching": {
    "enabled": false
  },
  "profile": {
    "content_settings": {
      "pattern_pairs": {
        "https://*,*": {
          "media-stream": {
            "audio": "Default",
            "video": "Default"
          }
        }
      }
    },
    "default_content_settings": {
      "geolocation": 1,
      "mouselock": 1,
      "notifications": 1,
      "popups": 1,
      "ppapi-broker": 1
    },
    "default_content_setting_values": {
      "geolocation": 1
    },
    "password_manager_enabled": false
  },
  "safebrowsing": {
    "enabled": false
  },
  "search": {
    "suggest_enabled": false
  },
  "translate": {
    "enabled": false
  }
}
)";

// JSON has no comments, so notes cannot go inside the raw string.
const char kLocalStateTemplate[] = R"({
  "background_mode": {
    "enabled": false
  },
  "ssl": {
    "rev_checking": {
      "enabled": false
    }
  }
}
)";
