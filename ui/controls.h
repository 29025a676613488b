// Every control kind of the window layer, for forms that lay out several. Each kind has a
// header of its own: control.h the base and its ControlArgs, then label, button (and check
// box), group_box (and radio group), edit, image, panel (and bevel).
#pragma once

#include "ui/button.h"
#include "ui/control.h"
#include "ui/edit.h"
#include "ui/group_box.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/panel.h"
