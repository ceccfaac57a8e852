# Sourced by the command-line tests: make_files DIR COUNT makes COUNT small files
# ("document 00000.txt" …, 0 to 49 bytes) in folders of 200 (f000, f001 …) below DIR.
make_files() {
    python3 - "$1" "$2" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, "f%03d" % (i // 200))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "document %05d.txt" % i), "w") as f:
        f.write("x" * (i % 50))
PY
}
