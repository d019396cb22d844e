/*
 * Lets a desktop browser quit successfully without touching its process.
 */
#include "velmoradriver/halvex/halvex_replay_impl.h"

ReplayBrowser::~ReplayBrowser() = default;

Status ReplayBrowser::QuitImpl() { return Status(kOk); }
