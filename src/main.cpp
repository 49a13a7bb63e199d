#include "framework/backends/gtk/gtk_backend.h"
#include "src/lib/app_main.h"

int main() {
  zanto::app_main(fw::gtk::create_platform());
}
