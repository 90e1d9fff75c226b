#include "support/desk_fixture.h"

namespace zv::test {

DeskFixture::DeskFixture() {
    print = std::make_unique<PrintService>(fx.prefs, bluetooth, printDialog);
    ctx.print = print.get();
    ctx.files = &files;
}

DeskFixture::~DeskFixture() {
    nav.reset();  // the screens go before the services they were given
    ctx.print = nullptr;
    ctx.files = nullptr;
}

}  // namespace zv::test
