#pragma once

namespace tellomi {

// Resets an object before it is set up again.
class ICleanable {
 public:
  virtual ~ICleanable() = default;
  virtual void Clean() = 0;
};

// Declared for selectable buttons; selection itself runs through ButtonAbstract::OnSelected.
class IOnbuttonSelected {
 public:
  virtual ~IOnbuttonSelected() = default;
  virtual void OnSelected() = 0;
};

// Marks the objects that react to the back key. The app controller handles the key itself and
// calls their operations, so the marker carries none.
class OnBack {
 public:
  virtual ~OnBack() = default;
};

}  // namespace tellomi
