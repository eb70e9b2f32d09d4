#include "pages/pages.hpp"

#include "pages/titled_page.hpp"

namespace orvan::pages {

// Its content arrives with the page's own work; until then, its title in the frame.
orvan::reactive::Node SiteNav::render() const { return titled_page("官网：导航"); }

}  // namespace orvan::pages
