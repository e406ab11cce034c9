// Draws the demo character's pictures and writes them with its settings file into
// the directory given as the only argument.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "palette.hpp"
#include "pictures.hpp"
#include "settings.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    try {
        std::filesystem::path out = argv[1];
        std::filesystem::create_directories(out);
        const std::vector<demo::Picture> pictures = demo::all_pictures();

        // Pictures are independent, so they are drawn side by side; each worker has its
        // own palette lookup cache, and the lookup gives the same entry in every worker.
        const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, pictures.size());
        std::vector<std::exception_ptr> failures(workers);
        std::vector<std::thread> threads;
        for (size_t w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                try {
                    demo::Palette palette;
                    for (size_t i = w; i < pictures.size(); i += workers) {
                        std::string name = "play(" + std::to_string(i + 1) + ").gif";
                        demo::write_gif((out / name).string(), pictures[i].frames, palette);
                    }
                } catch (...) {
                    failures[w] = std::current_exception();
                }
            });
        }
        for (std::thread& t : threads) t.join();
        for (const std::exception_ptr& failure : failures)
            if (failure) std::rethrow_exception(failure);

        demo::write_settings((out / "配置.ini").string(), static_cast<int>(pictures.size()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
