#include "pages/pages.hpp"

#include "pages/titled_page.hpp"

namespace orvan::pages {

// Its content arrives with the page's own work; until then, its title in the frame.
orvan::reactive::Node Inflight::render() const { return titled_page("在途事务"); }

}  // namespace orvan::pages
