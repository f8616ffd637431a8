// Reads every source file's project includes and checks that the folders form no cycle: a folder that
// includes another may not be included back, directly or around a loop. The build's include trees
// keep layers apart; this keeps the folders inside one layer in order too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Graph = std::map<std::string, std::set<std::string>>;

const std::vector<std::string> kLayers = {"runtime", "library", "engine", "shell", "renderer", "app"};

bool isLayer(const std::string& folder) {
    const std::string top = folder.substr(0, folder.find('/'));
    return std::find(kLayers.begin(), kLayers.end(), top) != kLayers.end();
}

// The folder of a quoted include on `line` ("runtime/display" for #include "runtime/display/Stage.h"),
// or "" when the line includes nothing from a folder.
std::string includedFolder(const std::string& line) {
    static const std::string directive = "#include \"";
    if (line.rfind(directive, 0) != 0) return "";
    const auto end = line.find('"', directive.size());
    if (end == std::string::npos) return "";
    const std::string path = line.substr(directive.size(), end - directive.size());
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

Graph folderGraph(const fs::path& root) {
    Graph graph;
    for (const auto& layer : kLayers) {
        if (!fs::exists(root / layer)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
            const auto ext = entry.path().extension();
            if (ext != ".h" && ext != ".cpp") continue;
            const std::string from = fs::relative(entry.path().parent_path(), root).generic_string();
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) {
                const std::string folder = includedFolder(line);
                if (!folder.empty() && isLayer(folder) && folder != from) graph[from].insert(folder);
            }
        }
    }
    return graph;
}

// Strongly connected components with more than one folder (Tarjan).
std::vector<std::set<std::string>> cycles(const Graph& graph) {
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::set<std::string>> found;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        onStack.insert(v);
        if (auto it = graph.find(v); it != graph.end()) {
            for (const auto& w : it->second) {
                if (!index.count(w)) {
                    visit(w);
                    low[v] = std::min(low[v], low[w]);
                } else if (onStack.count(w)) {
                    low[v] = std::min(low[v], index[w]);
                }
            }
        }
        if (low[v] != index[v]) return;
        std::set<std::string> component;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            onStack.erase(w);
            component.insert(w);
        } while (w != v);
        if (component.size() > 1) found.push_back(component);
    };
    for (const auto& [v, _] : graph)
        if (!index.count(v)) visit(v);
    return found;
}

TEST(FolderCyclesTest, CyclesAreFoundAroundALoop) {
    const Graph graph = {{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}, {"d", {"a"}}};
    const auto found = cycles(graph);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ((std::set<std::string>{"a", "b", "c"}), found[0]);
    EXPECT_TRUE(cycles({{"a", {"b"}}, {"b", {"c"}}}).empty());
}

TEST(FolderCyclesTest, SourceFoldersFormNoCycle) {
    for (const auto& component : cycles(folderGraph(READER_SOURCE_DIR))) {
        std::string names;
        for (const auto& folder : component) names += folder + " ";
        ADD_FAILURE() << "folders include each other: " << names;
    }
}

}  // namespace
