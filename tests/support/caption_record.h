// The caption hook held by a test of the markup alone: the text of the last caption word, as the
// preview pane would have been titled with it, and the hook given back when the test is done.
#pragma once

#include <string>

#include "markup/directives.h"

namespace harness {

class CaptionRecord {
 public:
  // The caption stands at shown until a caption word sets it.
  explicit CaptionRecord(const std::string& shown = "") : saved_(caption_hook) {
    last() = shown;
    caption_hook = [](const char* caption) { last() = caption; };
  }
  ~CaptionRecord() { caption_hook = saved_; }
  CaptionRecord(const CaptionRecord&) = delete;
  CaptionRecord& operator=(const CaptionRecord&) = delete;

  static std::string& last() {
    static std::string text;
    return text;
  }

 private:
  void (*saved_)(const char*);
};

}  // namespace harness
