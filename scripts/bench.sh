#!/usr/bin/env bash
# Runs the benchmark suite on SQLite and on a throw-away PostgreSQL server and prints, in the
# Markdown of BENCHMARKS.md, the machine, the data and the table (each operation beside its
# floor). The data is a demo pharmacy made by medictl demo once per size and kept (under the
# build folder unless MEDI_BENCH_DATA_DIR names another), so only the first run pays for it.
# The default size is the scale target: 20,000 drugs and three years of a busy shop (about
# 100,000 stock rows and a million counter sale rows); making it takes about twenty minutes.
#   MEDI_BENCH_DRUGS (20000)  MEDI_BENCH_DAYS (1095)  MEDI_BENCH_SALES (410 counter sales a day)
#   MEDI_BENCH_BUILD (build-bench): the build folder to use
#   MEDI_BENCH_DATA_DIR (<build>/bench-data): where the demo data is kept (two builds can share it)
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=receipt); with
# --benchmark_repetitions=N the table shows each operation's median.
set -euo pipefail
cd "$(dirname "$0")/.."

# Standard output carries only the Markdown; everything else goes to standard error.
bash scripts/install-deps.sh --test >&2

build=${MEDI_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMEDI_BUILD_TESTS=ON -DMEDI_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target medictl mediledger bench_suite >&2

drugs=${MEDI_BENCH_DRUGS:-20000}
days=${MEDI_BENCH_DAYS:-1095}
sales=${MEDI_BENCH_SALES:-410}
datadir=${MEDI_BENCH_DATA_DIR:-$PWD/$build/bench-data}
data="$datadir/demo-$drugs-$days-$sales"
if [ ! -f "$data.json" ]; then
  rm -rf "$data"
  mkdir -p "$(dirname "$data")"
  echo "Making the demo data ($drugs drugs, $days days, $sales counter sales a day) once ..." >&2
  "$build/apps/medictl/medictl" --data "$data" demo --seed 1 --drugs "$drugs" --days "$days" --sales "$sales" \
    --until 2026-06-30 >"$data.json.part"
  mv "$data.json.part" "$data.json"
fi

info=$(bash scripts/pg-test-server.sh start)
pgdir=$(echo "$info" | sed -E 's/.*host=([^ ]+).*/\1/')
trap 'bash scripts/pg-test-server.sh stop "$pgdir"' EXIT

out="$PWD/$build/bench-results.json"
load=$(cut -d' ' -f1-3 /proc/loadavg)
MEDI_BENCH_DATA="$data" MEDI_TEST_PG="$info" "$build/bench/bench_suite" \
  --benchmark_out="$out" --benchmark_out_format=json "$@" >&2

python3 - "$out" "$drugs" "$days" "$sales" "$load" "$(du -sm "$data/dat.db" | cut -f1)" <<'EOF'
import json, os, platform, re, sys
doc = json.load(open(sys.argv[1]))
drugs, days, sales, load, mb = sys.argv[2:7]

def cpu_model():
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            return re.sub(r"\s+", " ", line.split(":", 1)[1]).strip()
    return platform.processor() or "unknown CPU"

def memory_gib():
    for line in open("/proc/meminfo"):
        if line.startswith("MemTotal:"):
            return int(line.split()[1]) / 1024 / 1024
    return 0

def os_name():
    try:
        for line in open("/etc/os-release"):
            if line.startswith("PRETTY_NAME="):
                return line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    return platform.system()

ctx = doc.get("context", {})
print(f"- Machine: {cpu_model()}, {os.cpu_count()} cores, {memory_gib():.0f} GiB memory, {os_name()}; "
      f"load average {load} when the run started.")
names = {"qt": "Qt", "sqlite": "SQLite", "postgresql": "PostgreSQL"}
versions = [f"{names[k]} {ctx['version.' + k]}" for k in names if "version." + k in ctx]
versions.append(("Google Benchmark " + ctx["library_version"].lstrip("v")) if "library_version" in ctx else "Google Benchmark")
print(f"- Software: {', '.join(versions)}; PostgreSQL on the same machine over its unix socket "
      f"(fsync off, as in the tests). Wall-clock milliseconds per operation.")
print(f"- Data: `medictl demo --seed 1 --drugs {drugs} --days {days} --sales {sales} --until 2026-06-30`, "
      f"{mb} MB of SQLite:")
for k, v in sorted(ctx.items()):
    if k.startswith("data."):
        print(f"  - {k[5:]}: {v}.")
print()
rows = [
    ("receipt_approve/10", "receipt_floor/10", "approve a receipt, 10 rows"),
    ("receipt_approve/100", "receipt_floor/100", "approve a receipt, 100 rows"),
    ("receipt_approve/1000", "receipt_floor/1000", "approve a receipt, 1,000 rows"),
    ("delivery_approve/10", "delivery_floor/10", "approve a delivery, 10 rows"),
    ("counter_settle/5", "counter_floor/5", "settle a counter sale, 5 lines"),
    ("receipt_approve/10", "receipt_approve_nolog/10", "approve a receipt, 10 rows (floor: without the change log)"),
    ("counter_settle/5", "counter_settle_nolog/5", "settle a counter sale, 5 lines (floor: without the change log)"),
    ("scan_barcode", "scan_floor", "resolve a scanned package barcode"),
    ("help_code", "help_code_floor", "counter: a typed help code to its drug (floor: the help code's index)"),
    ("drug_used", "drug_used_floor", "is this drug code used: a used code"),
    ("drug_unused", "drug_unused_floor", "is this drug code used: an unused code (every table)"),
    ("drug_finder", "drug_finder_floor", "drug finder over the whole catalogue"),
    ("counter_picker", "counter_picker_floor", "counter's drug picker over the whole catalogue"),
    ("startup_init", "startup_floor", "start-up: medictl init (floor: medictl help)"),
    ("ledger_login", "startup_floor", "start-up: back office to its login window (floor: medictl help)"),
    ("report_stock_sum_month", "report_stock_sum_month_floor", "库存汇总表, one month"),
    ("report_stock_sum_year", "report_stock_sum_year_floor", "库存汇总表, one year"),
    ("report_ledger_3y", "report_ledger_3y_floor", "库存明细表, one drug over three years"),
    ("report_expired", "report_expired_floor", "过期药品清单"),
    ("report_shortage", "report_shortage_floor", "缺货药品清单"),
    ("stats_client_total_month", "stats_client_total_month_floor", "客户销售汇总表, one month"),
    ("stats_client_total_3y", "stats_client_total_3y_floor", "客户销售汇总表, three years"),
    ("stats_profit_month", "stats_profit_month_floor", "销售毛利汇总表, one month"),
    ("stats_profit_3y", "stats_profit_3y_floor", "销售毛利汇总表, three years"),
    ("stats_sale_year", "stats_sale_year_floor", "销售年度报表 (twelve months)"),
    ("stats_receivables", "stats_receivables_floor", "应收款汇总表"),
]
# With --benchmark_repetitions each operation's median; otherwise its one run.
runs, medians = {}, {}
for b in doc["benchmarks"]:
    parts = b.get("run_name", b["name"]).split("/")
    engine = next(p for p in parts if p in ("sqlite", "postgresql"))
    key = ("/".join(parts[: parts.index(engine)]), engine)
    ms = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    if b.get("run_type") == "aggregate":
        if b.get("aggregate_name") == "median":
            medians[key] = ms
    else:
        runs.setdefault(key, []).append(ms)
times = {k: medians.get(k, sorted(v)[len(v) // 2]) for k, v in runs.items()}
def fmt(v):
    if v is None:
        return "—"
    return f"{v:.3f}" if v < 1 else f"{v:.1f}" if v < 1000 else f"{v:,.0f}"
engines = [e for e in ("sqlite", "postgresql") if any(k[1] == e for k in times)]
head = "| operation |" + "".join(f" {e} ms | floor ms | × |" for e in engines)
print(head)
print("|---|" + "---:|---:|---:|" * len(engines))
for op, floor, label in rows:
    line = f"| {label} |"
    for e in engines:
        a, f = times.get((op, e)), times.get((floor, e))
        ratio = "—" if not (a and f) else f"{a / f:.2f}" if a < f else f"{a / f:.1f}"
        line += f" {fmt(a)} | {fmt(f)} | {ratio} |"
    if any(times.get((op, e)) and times.get((floor, e)) for e in engines):   # both run
        print(line)
EOF
