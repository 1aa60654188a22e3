local n = 100000 -- size
local a = {}
local x = 1
for i = 0, n - 1 do
  x = (x * 1103 + 12345) % 1000003
  a[i] = x
end
local h = 1
while h * 3 + 1 < n do h = h * 3 + 1 end
while h > 0 do
  for i = h, n - 1 do
    local v = a[i]
    local j = i
    while true do
      if j < h then break end
      if a[j - h] <= v then break end
      a[j] = a[j - h]
      j = j - h
    end
    a[j] = v
  end
  h = math.floor(h / 3)
end
local sum = 0
for i = 1, n - 1 do
  if a[i - 1] > a[i] then io.write("not sorted") end
  sum = (sum + a[i] * (i % 10)) % 1000003
end
print(sum)
