// The Go peer that reads back what it changed: a create is a POST and a GET of the record set,
// an update a PUT and a GET, a delete a DELETE; each read one GET.
package main

import "kestovar-bench/peerprovider"

func main() { peerprovider.Serve(true) }
