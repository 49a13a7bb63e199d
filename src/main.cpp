/*
 * Entry point on the GTK backend: creates that platform, runs the program on it and returns the
 * resulting exit status.
 */
#include "framework/backends/gtk/gtk_backend.h"
#include "src/startup/app_main.h"

int main() {
  return zanto::exit_status(zanto::run(fw::gtk::create_platform()));
}
