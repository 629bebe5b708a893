#!/bin/sh
# The alert rules shipped in data/prometheus, through Prometheus' own checker:
#   prometheus_rules.sh check   (promtool check rules)
#   prometheus_rules.sh test    (promtool test rules: the rule unit tests)
# Exits 77 (skipped) where promtool is not installed (Debian's prometheus).
set -eu
command -v promtool >/dev/null 2>&1 || { echo "promtool is not installed (package prometheus)"; exit 77; }
cd "$(dirname "$0")/../../data/prometheus"
case $1 in
    check) exec promtool check rules vqdazer-alerts.yml ;;
    test) exec promtool test rules vqdazer-alerts.test.yml ;;
esac
echo "usage: $0 check|test" >&2
exit 2
