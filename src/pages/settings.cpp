#include "pages/pages.hpp"

#include "pages/titled_page.hpp"

namespace orvan::pages {

// Its content arrives with the page's own work; until then, its title in the frame.
orvan::reactive::Node Settings::render() const { return titled_page("设置"); }

}  // namespace orvan::pages
