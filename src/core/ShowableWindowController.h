#pragma once

namespace tamberlyne::core {

// What the window manager needs of a window's controller, whatever root view it hosts.
class ShowableWindowController {
 public:
  virtual ~ShowableWindowController() = default;
  virtual void show() = 0;
  virtual void close() = 0;
  virtual void applyContentSize(double width, double height) = 0;
  virtual void fitContentHeight(double height) = 0;
  virtual void setChromeless(bool chromeless) = 0;
};

}  // namespace tamberlyne::core
