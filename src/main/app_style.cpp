#include "main/app_style.hpp"

namespace orvan {

// A dark theme on thirteen custom properties; the frame, widgets, tables,
// buttons and the centred box. ASCII only, no external resources.
const std::string_view APP_STYLE = R"css(
:root{
  --bg:#0f1216; --panel:#171b22; --panel2:#1e232c; --line:#2a313c;
  --text:#e6e9ef; --muted:#9aa4b2;
  --accent:#4f9dff; --accent2:#33c08d; --danger:#ff6b6b; --warn:#ffb454; --ok:#33c08d;
  --radius:10px; --shadow:0 2px 10px rgba(0,0,0,.35);
}
*{box-sizing:border-box}
html,body{margin:0;height:100%}
body{background:var(--bg);color:var(--text);font:14px/1.55 -apple-system,"Segoe UI",Roboto,"PingFang SC","Microsoft YaHei",sans-serif}
#main{min-height:100vh;display:flex;flex-direction:column}
a{color:var(--accent);text-decoration:none}
a:hover{text-decoration:underline}
.layout{display:flex;flex:1;min-height:0}
.sidebar{width:212px;background:var(--panel);border-right:1px solid var(--line);padding:14px 10px;display:flex;flex-direction:column;gap:2px;position:sticky;top:0;height:100vh;overflow:auto}
.brand{font-weight:700;font-size:16px;padding:8px 10px 14px;color:var(--text)}
.brand small{display:block;color:var(--muted);font-weight:400;font-size:11px}
.nav-group{font-size:11px;color:var(--muted);text-transform:uppercase;letter-spacing:.06em;padding:10px 10px 4px}
.nav-link{display:block;padding:7px 10px;border-radius:8px;color:var(--muted);cursor:pointer}
.nav-link:hover{background:var(--panel2);color:var(--text);text-decoration:none}
.nav-link.active{background:var(--accent);color:#fff}
.content{flex:1;padding:22px 26px;overflow:auto}
.topbar{display:flex;align-items:center;justify-content:space-between;gap:12px;padding:12px 26px;border-bottom:1px solid var(--line);background:var(--panel);position:sticky;top:0;z-index:5}
.topbar .who{color:var(--muted);font-size:13px}
.topbar .who b{color:var(--text)}
.card{background:var(--panel);border:1px solid var(--line);border-radius:var(--radius);padding:16px 18px;margin-bottom:16px;box-shadow:var(--shadow)}
.card-title{margin:0 0 12px;font-size:15px;font-weight:600}
.grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(180px,1fr));gap:12px}
.stat{background:var(--panel2);border:1px solid var(--line);border-radius:var(--radius);padding:12px 14px}
.stat-label{display:block;color:var(--muted);font-size:12px;margin-bottom:4px}
.stat-value{font-size:22px;font-weight:700}
.stat-value.ok{color:var(--ok)} .stat-value.bad{color:var(--danger)} .stat-value.warn{color:var(--warn)}
table{width:100%;border-collapse:collapse;font-size:13px}
th,td{text-align:left;padding:8px 10px;border-bottom:1px solid var(--line);vertical-align:top}
th{color:var(--muted);font-weight:600;font-size:12px}
tr:hover td{background:var(--panel2)}
.btn{display:inline-block;padding:7px 14px;border:1px solid var(--line);border-radius:8px;background:var(--panel2);color:var(--text);cursor:pointer;font-size:13px}
.btn:hover{border-color:var(--accent)}
.btn.primary{background:var(--accent);border-color:var(--accent);color:#fff}
.btn.danger{background:transparent;border-color:var(--danger);color:var(--danger)}
.btn.sm{padding:4px 9px;font-size:12px}
.input,.textarea,.select{width:100%;padding:8px 10px;border-radius:8px;border:1px solid var(--line);background:var(--bg);color:var(--text);font:inherit;margin-bottom:10px}
.textarea{min-height:96px;resize:vertical;font-family:ui-monospace,SFMono-Regular,Menlo,monospace}
label{display:block;color:var(--muted);font-size:12px;margin:6px 0 2px}
.row{display:flex;gap:10px;flex-wrap:wrap;align-items:center}
.row>*{margin-bottom:0}
.error{background:rgba(255,107,107,.12);border:1px solid var(--danger);color:#ffb3b3;padding:9px 12px;border-radius:8px;margin-bottom:12px}
.okmsg{background:rgba(51,192,141,.12);border:1px solid var(--ok);color:#9be8c8;padding:9px 12px;border-radius:8px;margin-bottom:12px}
.muted{color:var(--muted)}
.center-box{max-width:420px;margin:8vh auto;background:var(--panel);border:1px solid var(--line);border-radius:var(--radius);padding:24px}
.pill{display:inline-block;padding:1px 8px;border-radius:999px;font-size:11px;border:1px solid var(--line);color:var(--muted)}
.pill.on{color:var(--ok);border-color:var(--ok)}
.pill.off{color:var(--muted)}
.pill.bad{color:var(--danger);border-color:var(--danger)}
.pill.warn{color:var(--warn);border-color:var(--warn)}
.code{font-family:ui-monospace,SFMono-Regular,Menlo,monospace;background:var(--bg);border:1px solid var(--line);border-radius:6px;padding:2px 6px;font-size:12px}
.section{margin-bottom:8px}
.h2{font-size:18px;font-weight:700;margin:0 0 12px}
)css";

}  // namespace orvan
