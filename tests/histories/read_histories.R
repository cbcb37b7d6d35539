# Reads the RMark table and the two secr files as their documentation says, with base R alone,
# and writes back what R read, one field per line, for the test to compare with what it wrote.
# Usage: Rscript read_histories.R RMARK CAPTURES DETECTORS OUT
args <- commandArgs(trailingOnly = TRUE)
rmark <- read.table(args[1], header = TRUE, sep = "\t", skip = 2, quote = "",
                    comment.char = "", colClasses = c(ch = "character"))
captures <- read.table(args[2], col.names = c("Session", "ID", "Occasion", "Detector"),
                       colClasses = "character")
detectors <- read.table(args[3], col.names = c("Detector", "X", "Y"),
                        colClasses = c("character", "numeric", "numeric"))
out <- c(paste("rmark", rmark$ch, rmark$freq, rmark$individual, sep = "|"),
         paste("capture", captures$Session, captures$ID, captures$Occasion, captures$Detector,
               sep = "|"),
         paste("detector", detectors$Detector, sprintf("%.3f", detectors$X),
               sprintf("%.3f", detectors$Y), sep = "|"))
writeLines(out, args[4])
