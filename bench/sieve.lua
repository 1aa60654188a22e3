local size = 50 -- size
local n = 60000
local flags = {}
local count
for round = 1, size do
  count = 0
  for i = 1, n do flags[i] = 0 end
  for i = 2, n do
    if flags[i] == 0 then
      count = count + 1
      for j = i + i, n, i do flags[j] = 1 end
    end
  end
end
print(count)
