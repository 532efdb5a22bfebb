-- wrk: POST /rewrite with the JSON bodies of a file, one a line, in turn;
-- at the end, requests per second, the 99th percentile and the errors.
--   wrk -s bench/serve-post.lua URL -- BODIES.jsonl
local bodies = {}
local next_body = 1
local headers = {["Content-Type"] = "application/json"}

function init(args)
    for line in io.lines(args[1]) do
        bodies[#bodies + 1] = line
    end
end

function request()
    local body = bodies[next_body]
    next_body = next_body % #bodies + 1
    return wrk.format("POST", "/rewrite", headers, body)
end

function done(summary, latency, requests)
    local e = summary.errors
    io.write(string.format("   %.0f requests/s, p99 %.2f ms, p50 %.2f ms, errors: %d status, %d connect, %d read, %d write, %d timeout\n",
        summary.requests / (summary.duration / 1e6), latency:percentile(99) / 1000,
        latency:percentile(50) / 1000, e.status, e.connect, e.read, e.write, e.timeout))
end
