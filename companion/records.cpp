// The program's built-in records: the form description with its units, settings and event bindings,
// the handlers it binds by name, the constant texts and the table of functions called by name.
#include "companion.h"
#include "markup/markup.h"

namespace companion {

// Holds the companion's shared state and texts, and describes the program to the runtime as data.
// program_records() joins a textual form description, a table from handler names to functions, a
// table from constant texts to the fields of texts, and a list of library functions. The accessors
// at the end then find units by those same texts, so a unit's name has to agree in the
// description, the text table and the accessor.
CompanionState state;
Texts texts;

const char* const forum_address = "https://forum.example.org/lumiq";

namespace {

// Keeps a value on one line of the description: a line feed becomes a backslash and an n.
// Backslashes are doubled too, so a backslash and n already in the text stay distinct from an
// escaped line break.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\\') out += "\\\\";
        else out.push_back(c);
    }
    return out;
}

// Shared by both balloon units, so they look alike. The style sheet is escaped because each
// setting ends at its line break.
std::string balloon_settings() {
    return "  set 填充色 = 0x00E1FFFF\n"
           "  set 第二填充色 = 0x00E1FFFF\n"
           "  set 边框色 = 0x00000000\n"
           "  set 方向 = 上中\n"
           "  set 样式表 = " + escaped(markup::kBalloonStyleSheet) + "\n";
}

// The last word of each "on" line must be a key of the handler table in program_records().
std::string form_description() {
    return "form main_form\n"
           "unit 窗口 main_form 50 50 860 501 shown\n"
           "  set 边框 = 0\n"
           "  set 背景颜色 = 0x00FFFFFF\n"
           "  set 底图方式 = 居中缩小\n"
           "  set 最小化按钮 = false\n"
           "  set 在任务条中显示 = false\n"
           "  set 拖动移动 = true\n"
           "  on 创建完毕 on_form_created\n"
           "unit 气球提示框 对话框 112 56 32 39 hidden\n" +
           balloon_settings() +
           "  on 链接事件 on_balloon_link_event\n"
           "unit 气球提示框 对话框1 8 8 32 40 hidden\n" +
           balloon_settings() +
           "unit 时钟 动画时钟 240 8 40 32 hidden\n"
           "  on 周期事件 on_clock_tick\n"
           "unit 动画物体 动画物体 0 0 860 500 hidden\n"
           "  set 自动取透明色 = true\n"
           "  set 播放动画 = true\n"
           "  set 缩放比 = 1500\n"
           "  set 旋转跟随 = true\n"
           "unit 动画框 动画框 0 0 700 500 shown\n"
           "  set 背景颜色 = 0x00FFFFFF\n"
           "  set 显示方式 = 2\n"
           "  set 文本颜色 = 0x0000FFFF\n"
           "  set 停留焦点 = true\n"
           "  on 右键按下 on_box_right_button_down\n"
           "  on 动画播放完毕 on_animation_finished\n"
           "  on 左键弹起 on_box_left_button_up\n";
}

}  // namespace

const rt::ProgramRecords& program_records() {
    // Static and built before the records, which take a pointer into it through c_str().
    static const std::string menu = std::string("<a href=") + forum_address +
                                    ">Lumiq论坛</a><br><a event=退出>退 出</a>";
    // The order of the library functions matters: make_window_color_keyed() calls them by
    // position, 0 for SetWindowLongA and 1 for SetLayeredWindowAttributes.
    static const rt::ProgramRecords records{
        form_description(),
        {
            {"on_form_created", rt::PlainHandler{on_form_created}},
            {"on_clock_tick", rt::PlainHandler{on_clock_tick}},
            {"on_animation_finished", rt::IdHandler{on_animation_finished}},
            {"on_box_left_button_up", rt::MouseHandler{on_box_left_button_up}},
            {"on_box_right_button_down", rt::MouseHandler{on_box_right_button_down}},
            {"on_balloon_link_event", rt::TextHandler{on_balloon_link_event}},
        },
        {
            {"总配置", &texts.总配置},
            {"对话脚本", &texts.对话脚本},
            {"图片数量", &texts.图片数量},
            {"对话数量", &texts.对话数量},
            {"默认图片", &texts.默认图片},
            {"图片大小", &texts.图片大小},
            {"随机事件最小值", &texts.随机事件最小值},
            {"随机事件最大值", &texts.随机事件最大值},
            {"x", &texts.x},
            {"y", &texts.y},
            {"\\data\\配置.ini", &texts.settings_file},
            {"\\data\\play(", &texts.picture_prefix},
            {").gif", &texts.picture_suffix},
            {"动画框", &texts.动画框},
            {"动画物体", &texts.动画物体},
            {"动画时钟", &texts.动画时钟},
            {"对话框", &texts.对话框},
            {"Lumiq 桌面伙伴 —— 由 Lumiq 桌面伙伴开发组制作", &texts.credit},
            {menu.c_str(), &texts.menu_markup},
            {"退出", &texts.exit_event_name},
        },
        {
            {"user32.dll", "SetWindowLongA"},
            {"user32.dll", "SetLayeredWindowAttributes"},
        },
    };
    return records;
}

// These lookups depend on texts, so they are for use after the records are loaded.
rt::AnimationBox& box() { return rt::unit<rt::AnimationBox>(texts.动画框); }
rt::AnimationObject& template_object() { return rt::unit<rt::AnimationObject>(texts.动画物体); }
rt::Timer& picture_timer() { return rt::unit<rt::Timer>(texts.动画时钟); }
rt::Balloon& balloon() { return rt::unit<rt::Balloon>(texts.对话框); }

}  // namespace companion
