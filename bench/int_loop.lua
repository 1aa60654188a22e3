local s = 0
local size = 100000000 -- size
for i = 1, size do
  s = s + i
end
s = s % 4294967296  -- the 32-bit wrap of the BASIC integer, once
if s >= 2147483648 then s = s - 4294967296 end
print(s)
