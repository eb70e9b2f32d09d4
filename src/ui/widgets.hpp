// The shared widgets the pages are built from, in one include: error and
// success boxes, cards, stat tiles, the loading text, labelled inputs and
// the timestamp formatter. The frame around a page is ui/layout.hpp.
#pragma once

#include "ui/card.hpp"
#include "ui/check_box.hpp"
#include "ui/field.hpp"
#include "ui/format_ms.hpp"
#include "ui/loading.hpp"
#include "ui/message_boxes.hpp"
#include "ui/password_field.hpp"
#include "ui/stat.hpp"
#include "ui/text_area.hpp"
