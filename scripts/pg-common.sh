# Sourced by the scripts that run a PostgreSQL 15 server of their own.
bin=/usr/lib/postgresql/15/bin

# The server refuses to run as root: under root, initdb and the server run as "postgres".
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}
