#!/usr/bin/env bash
# Runs nginx in the foreground with a prefix folder of its own: no root
# needed, no system service, nothing outside the prefix is written. Used by
# the tests, the end-to-end scenario and the load benchmark, and handy to try
# a configuration before it goes to /etc/nginx.
#
#   run-private-nginx.sh PREFIX SITE.conf
#
# PREFIX is made if missing; SITE.conf (for example the output of
# quillmoor-catalogue --print-nginx-config) is included in the http block.
# nginx replaces this script (exec), so its process id is nginx's master:
# SIGQUIT stops it gracefully, SIGTERM at once.
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 PREFIX SITE.conf" >&2
    exit 2
fi
prefix="$(mkdir -p "$1" && cd "$1" && pwd)"
site="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
nginx="$(command -v nginx || true)"
[ -n "$nginx" ] || nginx=/usr/sbin/nginx
if [ ! -x "$nginx" ]; then
    echo "$0: nginx is not installed (scripts/setup.sh installs it)" >&2
    exit 1
fi
mkdir -p "$prefix/tmp"
# Started by root, nginx would hand its workers to "nobody", who can read
# neither a private data folder nor the prefix: they keep the caller's user.
user_line=""
if [ "$(id -u)" -eq 0 ]; then
    user_line="user root;"
fi
workers="${QUILLMOOR_NGINX_WORKERS:-auto}"
cat >"$prefix/nginx.conf" <<CONF
# Written by run-private-nginx.sh.
$user_line
daemon off;
master_process on;
worker_processes $workers;
pid $prefix/nginx.pid;
error_log $prefix/error.log warn;
events {
    worker_connections 4096;
}
http {
    access_log off;
    client_body_temp_path $prefix/tmp/body;
    proxy_temp_path $prefix/tmp/proxy;
    fastcgi_temp_path $prefix/tmp/fastcgi;
    uwsgi_temp_path $prefix/tmp/uwsgi;
    scgi_temp_path $prefix/tmp/scgi;
    keepalive_requests 100000;
    include $site;
}
CONF
exec "$nginx" -p "$prefix/" -c "$prefix/nginx.conf" -e "$prefix/error.log"
