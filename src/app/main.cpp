// crumble: the game window and its headless tools share one command line.
#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv) {
    CLI::App app{"crumble: a match-3 puzzle game, with headless tools to replay and check levels"};
    app.set_version_flag("--version", "crumble 0.1");
    CLI11_PARSE(app, argc, argv);
    std::cout << app.help();
    return 0;
}
